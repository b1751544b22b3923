#include "platform/qli/qli_transport.h"

#include <map>
#include <mutex>
#include <string>

namespace qli {

namespace {

struct Registry {
  std::mutex mu;
  std::map<std::string, Transport, std::less<>> transports;
};

// Built on first use, so that a registration from a program's static
// initialisation finds it whatever the order of initialisation.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterTransport(std::string_view name, Transport transport) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  if (transport)
    r.transports[std::string(name)] = std::move(transport);
  else if (const auto it = r.transports.find(name); it != r.transports.end())
    r.transports.erase(it);
}

Transport FindTransport(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  const auto it = r.transports.find(name);
  return it == r.transports.end() ? Transport() : it->second;
}

}  // namespace qli
