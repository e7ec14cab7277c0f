/*
 * Builds a throwaway directory tree, points the process environment into it, and undoes both on
 * destruction. The constructor saves the old variables before overwriting them, and the destructor
 * restores them. The environment is shared by the whole process, so overlapping trees must be
 * destroyed in reverse order of creation.
 */
#include "testsupport/product_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {
namespace fs = std::filesystem;

ProductTree::ProductTree() {
  const char *tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/okutree.XXXXXX";
  // mkdtemp replaces the X's in place, so tmpl holds the real directory name only after this call.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  for (const char *v : {"OKUMEN_DIR", "OKUMEND_DIR", "HOME", "NLHOME", "TMPDIR"}) {
    const char *old = std::getenv(v);
    // The flag tells unset from empty: an absent HOME is saved as {"HOME", "", false} and later
    // unset, not set to "".
    saved_.push_back({v, old ? old : "", old != nullptr});
  }
  for (const char *d : {"etc", "home", "log", "lang", "okumend", "okuboot", "plugin", "bin", "tmp"})
    fs::create_directories(root_ + "/" + d);
  setenv("OKUMEN_DIR", root_.c_str(), 1);
  setenv("OKUMEND_DIR", daemon_dir().c_str(), 1);
  setenv("HOME", home().c_str(), 1);
  setenv("NLHOME", home().c_str(), 1);
  setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
}

ProductTree::~ProductTree() {
  std::error_code ec;
  // With ec, a failed removal does not throw out of the destructor, and the variables are still
  // restored.
  fs::remove_all(root_, ec);
  for (const auto &v : saved_) {
    if (v.set)
      setenv(v.name.c_str(), v.value.c_str(), 1);
    else
      unsetenv(v.name.c_str());
  }
}

std::string ProductTree::write(const std::string &rel, const std::string &content, int mode) const {
  std::string p = path(rel);
  fs::create_directories(fs::path(p).parent_path());
  {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << content;
  }
  // Sets the mode whatever the umask: 0666 stays 0666 under umask 022.
  chmod(p.c_str(), mode);
  return p;
}

void ProductTree::install_lang() const {
  for (const auto &entry : fs::directory_iterator(OKU_LANG_DIR))
    if (entry.path().extension() == ".lang")
      fs::copy_file(entry.path(), root_ + "/lang/" + entry.path().filename().string(),
                    fs::copy_options::overwrite_existing);
}

std::string ProductTree::read(const std::string &rel) const { return read_file(path(rel)); }

std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return "";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}
}  // namespace testsupport
