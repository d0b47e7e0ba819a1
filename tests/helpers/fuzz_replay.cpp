// Runs a libFuzzer target without libFuzzer, for the plain test suite: the
// seed inputs in the directory given (if there is one), then a fixed
// number of inputs made from them by the mutations a fuzzer makes (bytes
// flipped, put in, taken out, repeated, set to the bytes the readers split
// on; seeds spliced together) and of random bytes, the same inputs every
// run. A failing input ends the target with abort(), as under libFuzzer;
// the input is written to the standard error first, in hexadecimal.
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

constexpr int kInputs = 1000;
constexpr std::size_t kMaxSize = 4096;

struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }
};

const std::string* gCurrent = nullptr;

void Run(const std::string& input) {
  gCurrent = &input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  gCurrent = nullptr;
}

void TellInput(int) {
  if (gCurrent != nullptr) {
    std::fputs("failing input:", stderr);
    for (char c : *gCurrent) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fputs("\n", stderr);
  }
  std::signal(SIGABRT, SIG_DFL);
}

std::string Mutate(std::string s, const std::vector<std::string>& seeds, Random& r) {
  static const char kSpecial[] = {'\0',   '\r', '\n', ':', '\x1a', '\x1b', '\x7f',
                                  '\xff', ' ',  '0',  '9', '/',    '\\',   '-'};
  const int steps = 1 + static_cast<int>(r.Below(4));
  for (int i = 0; i < steps; ++i) {
    const std::size_t at = r.Below(s.size() + 1);
    switch (r.Below(7)) {
      case 0:
        if (!s.empty()) s[r.Below(s.size())] ^= static_cast<char>(1u << r.Below(8));
        break;
      case 1: s.insert(at, 1 + r.Below(8), static_cast<char>(r.Next())); break;
      case 2: s.erase(at, r.Below(16)); break;
      case 3:
        if (!s.empty()) {
          const std::size_t from = r.Below(s.size());
          s.insert(at, s.substr(from, 1 + r.Below(64)));
        }
        break;
      case 4:
        if (!s.empty()) s[r.Below(s.size())] = kSpecial[r.Below(sizeof kSpecial)];
        break;
      case 5:
        if (!seeds.empty()) {
          const std::string& other = seeds[r.Below(seeds.size())];
          s = s.substr(0, at) + other.substr(std::min(r.Below(other.size() + 1), other.size()));
        }
        break;
      default: s.resize(r.Below(s.size() + 1)); break;
    }
  }
  if (s.size() > kMaxSize) s.resize(kMaxSize);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  std::signal(SIGABRT, TellInput);
  std::vector<std::string> seeds;
  if (argc > 1) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(argv[1], ec)) {
      if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  Run(std::string());
  for (const std::string& s : seeds) Run(s);
  Random r{0x4C6F7472696EULL};
  for (int i = 0; i < kInputs; ++i) {
    std::string input;
    if (seeds.empty() || r.Below(8) == 0) {
      input.resize(r.Below(512));
      for (char& c : input) c = static_cast<char>(r.Next());
    } else {
      input = Mutate(seeds[r.Below(seeds.size())], seeds, r);
    }
    Run(input);
  }
  std::printf("%zu seeds and %d inputs\n", seeds.size(), kInputs);
  return 0;
}
