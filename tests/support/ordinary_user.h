// Runs an operation in a process of its own as an ordinary user: a test that
// has root's powers (CI runs as root) gives them up in the child, so that
// permissions count as they do for the family's users. The scratch world is
// opened to that user first.
#pragma once

#include <functional>
#include <string>

namespace test {

// The user a child runs as when the test has root's powers, and another one.
inline constexpr unsigned kOrdinaryUser = 65534;
inline constexpr unsigned kOtherUser = 1;

// What the operation gave: its answer, or the text of its failure, and how
// long it took. An operation that does not end within ten seconds is killed
// and reported as hung.
struct Outcome {
  bool failed = false;
  bool hung = false;
  bool crashed = false;
  std::string text;
  double seconds = 0;
};

Outcome RunAsOrdinaryUser(const std::function<std::string()>& operation);

// The same as the user and group given, with no supplementary groups. Needs
// root's powers unless they are the test's own.
Outcome RunAsUser(unsigned user, unsigned group, const std::function<std::string()>& operation);

// Whether the test has root's powers.
bool Root();

}  // namespace test
