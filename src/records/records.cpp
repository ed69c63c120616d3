/*
 * Filters and orders client lists already in memory, checks and writes dates as text, and names
 * enum values for display. Filtering and sorting both put names through foldForFind, so neither
 * depends on the raw spelling. Times are zero-padded text from year down to second, so comparing
 * them as strings compares them in time, which the newest-first order relies on.
 */
#include "records/records.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "compose/library_find.h"

namespace vamo {

std::vector<Client> findClients(std::vector<Client> clients, std::u16string_view text) {
  const FindQuery query(text);
  if (query.empty()) {
    return clients;
  }
  // Erasing in place keeps the remaining clients in the order they came.
  std::erase_if(clients, [&](const Client& c) {
    return !query.matchesVariant(foldForFind(c.fields.name), foldForFind(c.fields.reference));
  });
  return clients;
}

void sortClients(std::vector<Client>& clients, ClientOrder order) {
  struct Keyed {
    std::u16string folded;
    Client client;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(clients.size());
  for (Client& c : clients) {
    // Braced initialisers run left to right, so the name is folded before the client is moved
    // away.
    keyed.push_back({foldForFind(c.fields.name), std::move(c)});
  }
  const auto byName = [](const Keyed& a, const Keyed& b) {
    // std::sort is not stable; the id gives clients with equal folded names a fixed order.
    return a.folded != b.folded ? a.folded < b.folded : a.client.id < b.client.id;
  };
  if (order == ClientOrder::Name) {
    std::sort(keyed.begin(), keyed.end(), byName);
  } else {
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
      const std::string& x = a.client.lastTreatment;
      const std::string& y = b.client.lastTreatment;
      // When just one of the two has no treatment, the one that has goes first.
      if (x.empty() != y.empty()) {
        return y.empty();
      }
      return x != y ? x > y : byName(a, b);
    });
  }
  clients.clear();
  for (Keyed& k : keyed) {
    clients.push_back(std::move(k.client));
  }
}

bool isRecordDate(std::string_view d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') {
    return false;
  }
  // Digits are checked first because std::stoi would throw on letters and accept a sign or leading
  // space.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (std::isdigit(static_cast<unsigned char>(d[i])) == 0) {
      return false;
    }
  }
  const int year = std::stoi(std::string(d.substr(0, 4)));
  const int month = std::stoi(std::string(d.substr(5, 2)));
  const int day = std::stoi(std::string(d.substr(8, 2)));
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) {
    return false;
  }
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // 2023-02-29 fails (29 > 28), while 2024-02-29 passes (28 + 1).
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string recordTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

const char* outcomeName(TreatmentOutcome outcome) {
  switch (outcome) {
    case TreatmentOutcome::Completed:
      return "completed";
    case TreatmentOutcome::Aborted:
      return "aborted";
    case TreatmentOutcome::Interrupted:
      return "interrupted";
    case TreatmentOutcome::EndNotSeen:
      break;
  }
  // A number outside the enum also ends here.
  return "end not seen";
}

const char* treatmentKindName(TreatmentKind kind) {
  return kind == TreatmentKind::SelfTest ? "self test" : "treatment";
}

}  // namespace vamo
