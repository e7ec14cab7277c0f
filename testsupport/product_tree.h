// A temporary product tree for tests: a fresh directory with the usual
// subdirectories, and OKUMEN_DIR, OKUMEND_DIR, HOME, NLHOME and TMPDIR pointing
// into it, so that no test touches /etc, /opt or the real home. Removed at the end.
#pragma once
#include <string>
#include <vector>

namespace testsupport {
class ProductTree {
 public:
  ProductTree();
  ~ProductTree();
  ProductTree(const ProductTree &) = delete;
  ProductTree &operator=(const ProductTree &) = delete;

  const std::string &root() const { return root_; }      // product directory (OKUMEN_DIR)
  std::string daemon_dir() const { return root_ + "/etc"; }  // OKUMEND_DIR
  std::string home() const { return root_ + "/home"; }
  std::string path(const std::string &rel) const { return root_ + "/" + rel; }
  // Writes a file below the root (directories made as needed); returns its path.
  std::string write(const std::string &rel, const std::string &content, int mode = 0644) const;
  // Copies the product's message files (the repository's "lang" directory) into the
  // tree's "lang" directory.
  void install_lang() const;
  // Reads a whole file below the root ("" when absent).
  std::string read(const std::string &rel) const;

 private:
  std::string root_;
  struct SavedVar {
    std::string name, value;
    bool set;
  };
  std::vector<SavedVar> saved_;  // restored at the end, so a second tree can be made
};

// Whole content of a file, "" when it cannot be read.
std::string read_file(const std::string &path);
}  // namespace testsupport
