/*
 * Writes data files under a root folder, each either as given or RNC-packed, with default content
 * seeded from a hash of the file's name.
 */
#include "tests/support/resource_tree.h"

#include <fstream>
#include <functional>

#include "tests/support/rnc_pack.h"
#include "tests/support/sample_bytes.h"

std::vector<uint8_t> ResourceTree::ContentFor(const std::string& name, std::size_t size) {
  // The same name gives the same bytes within a run. The hash is cut to 32 bits to serve as the
  // seed.
  return RepetitiveBytes(size, static_cast<uint32_t>(std::hash<std::string>{}(name)));
}

std::string ResourceTree::Write(const std::string& name, const std::vector<uint8_t>& bytes,
                                int method) const {
  const std::filesystem::path path = root_ / name;
  std::filesystem::create_directories(path.parent_path());
  // Any method other than 0 goes to RncPack, which throws std::invalid_argument for anything but 1
  // or 2.
  const std::vector<uint8_t> written = method == 0 ? bytes : RncPack(method, bytes);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(written.data()),
            static_cast<std::streamsize>(written.size()));
  return path.string();
}

void ResourceTree::WriteAll(const std::vector<std::string>& names, std::size_t size,
                            int method) const {
  for (const std::string& name : names) {
    Write(name, ContentFor(name, size), method);
  }
}
