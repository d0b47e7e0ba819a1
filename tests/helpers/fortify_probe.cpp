// Built with the door's own compile flags: a copy whose length is known only
// at run time into an array of known size becomes a call of __memcpy_chk
// when _FORTIFY_SOURCE is on, whichever the compiler. (Whether the door
// itself keeps such a call depends on what the compiler can prove.)
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  char buf[16];
  volatile std::size_t room = sizeof buf - 1;  // unknown to the compiler
  std::size_t n = std::strlen(argv[0]);
  if (n > room) n = room;
  std::memcpy(buf, argv[0], n);
  buf[n] = '\0';
  return std::puts(buf) < 0 ? 1 : argc - 1;
}
