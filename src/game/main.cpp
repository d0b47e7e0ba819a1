#include "game/game.h"

#ifdef LOTRIN_QUIET_TERMINATE
#include <cxxabi.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

// An exception nothing catches ends the run as it always did: a line on
// standard error naming its type, then abort. The runtime's default handler
// does the same with the type's name demangled, which brings the whole name
// demangler into the door (a fifth of its code) for a line it never prints
// in a sound run. Defining the runtime's handler variable here keeps that
// default, and the demangler, out of a door that links the C++ runtime in.
namespace __cxxabiv1 {
namespace {

void Say(const char* s) {
  std::size_t n = std::strlen(s);
  while (n > 0) {
    const ssize_t w = write(STDERR_FILENO, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}

[[noreturn]] void TerminateWithTypeName() {
  const std::type_info* t = abi::__cxa_current_exception_type();
  Say("lotrin: terminate called ");
  if (t != nullptr) {
    Say("after throwing an exception of type ");
    Say(t->name());
  } else {
    Say("without an active exception");
  }
  Say("\n");
  std::abort();
}

}  // namespace

std::terminate_handler __terminate_handler = TerminateWithTypeName;

}  // namespace __cxxabiv1
#endif

int main(int argc, char** argv) {
  return lotrin::DoorMain(argc, argv);
}
