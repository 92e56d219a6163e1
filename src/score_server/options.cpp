// The command line of pellory-scores.
#include "score_server/options.h"

#include <arpa/inet.h>  // inet_pton

#include <charconv>
#include <cstring>

const char* const kUsage =
    "Usage: pellory-scores [--listen ADDR:PORT] [--db FILE]\n"
    "The score server of Pellory: answers the game's score uploads (GET /Scores.php) with\n"
    "the top five players by levels total and by rounds with all five levels done.\n"
    "\n"
    "  --listen ADDR:PORT  address and port to listen on (default 127.0.0.1:8516;\n"
    "                      0.0.0.0:PORT serves other machines, [::]:PORT over IPv6)\n"
    "  --db FILE           the SQLite score store, created on first start\n"
    "                      (default pellory-scores.db in the working folder)\n"
    "  --help              this text\n"
    "\n"
    "PELLORY_SCORE_KEYWORD must match the games' own setting (both have the same default).\n"
    "One line per request goes to standard error; SIGINT or SIGTERM stops the server after\n"
    "the requests in flight.\n";

// Splits at the last colon, so the colons inside an IPv6 address stay with the host: "[::1]:8516"
// gives host "[::1]" and port "8516". A colon at position 0 means an empty host, which is refused.
std::optional<sockaddr_storage> ParseListenAddress(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  int number = -1;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  // from_chars accepts a leading minus, which the range check then refuses. The end check refuses
  // trailing text such as "80x", and the length check refuses padded ports such as "000080".
  if (port.empty() || port.size() > 5 || error != std::errc() || end != port.data() + port.size() ||
      number < 0 || number > 65535) {
    return std::nullopt;
  }
  // Zero-filled, so every byte the chosen family does not set (padding, flow info, scope id) is
  // zero.
  sockaddr_storage address{};
  // IPv6 is taken only in brackets. An unbracketed "::1:80" falls through to the IPv4 parse and
  // fails there.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) != 1) return std::nullopt;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(number));
    return address;
  }
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) != 1) return std::nullopt;
  v4->sin_family = AF_INET;
  v4->sin_port = htons(static_cast<uint16_t>(number));
  return address;
}

std::optional<ServerOptions> ParseOptions(const std::vector<std::string>& args,
                                          std::string* error) {
  ServerOptions options;
  // Dereferenced unchecked, so kDefaultScoreHost must itself parse as ADDR:PORT.
  options.listen = *ParseListenAddress(kDefaultScoreHost);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help does not end the loop, so "--help --bogus" still fails as an unknown option.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    // Both "--opt VALUE" and "--opt=VALUE".
    std::string name = arg;
    std::optional<std::string> value;
    // Only "--" arguments are split at '='. "--listen=" gives an empty value, while "-x=1" stays
    // whole and is refused as unknown.
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (name != "--listen" && name != "--db") {
      *error = "unknown option " + arg + " (see --help)";
      return std::nullopt;
    }
    // The next argument is taken as the value whatever it looks like, so "--db --listen" names the
    // store "--listen".
    if (!value) {
      if (i + 1 >= args.size()) {
        *error = name + " needs a value (see --help)";
        return std::nullopt;
      }
      value = args[++i];
    }
    if (name == "--listen") {
      const std::optional<sockaddr_storage> address = ParseListenAddress(*value);
      if (!address) {
        *error = "bad --listen " + *value + ": expected ADDR:PORT, e.g. 127.0.0.1:8516";
        return std::nullopt;
      }
      options.listen = *address;
      // Kept as typed for the messages. When an option repeats, the last one wins.
      options.listen_text = *value;
    } else {
      if (value->empty()) {
        *error = "--db needs a file name";
        return std::nullopt;
      }
      options.store = *value;
    }
  }
  return options;
}
