// Stdio streams over texts for tests and fuzz targets: what a writer puts on a
// stream, as bytes to compare with literal text, and a reader run over a text.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {

// Runs write on a stream in memory and answers every byte it wrote.
template <typename Write>
std::string written_by(Write &&write) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&buf, &size);
  if (!fp) std::abort();
  write(fp);
  std::fclose(fp);
  std::string out(buf, size);
  std::free(buf);
  return out;
}

// Runs read on a stream that holds a copy of the text and answers what read
// answered.
template <typename Read>
auto read_from(const std::string &text, Read &&read) {
  std::string copy = text;
  FILE *fp = fmemopen(copy.data(), copy.size(), "r");
  if (!fp) std::abort();
  auto result = read(fp);
  std::fclose(fp);
  return result;
}

}  // namespace testsupport
