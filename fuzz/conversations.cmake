# The device conversations (download, status) against a device and an operator that answer
# from the fuzzer's bytes, every rule of the conversation checked on every input.
add_library(vamo_fuzz_conversation STATIC scripted_device.cpp fuzz_library.cpp download_rig.cpp)
target_link_libraries(vamo_fuzz_conversation PUBLIC vamo_app)
target_include_directories(vamo_fuzz_conversation PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

vamo_add_fuzzer(download_rules download_rules_fuzzer.cpp)
target_link_libraries(download_rules PRIVATE vamo_fuzz_conversation)

vamo_add_fuzzer(status_rules status_rules_fuzzer.cpp)
target_link_libraries(status_rules PRIVATE vamo_fuzz_conversation)
