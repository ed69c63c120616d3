#pragma once
// The USB ids the device answers to. The vendor id is fixed; the product id can be changed in
// the settings file for a device that reports another one.
namespace vamo {

inline constexpr int kDeviceVendorId = 0x04D8;
inline constexpr int kDefaultProductId = 0xFC4C;

}  // namespace vamo
