// A small reader of ini files as Qt's QSettings writes them, for the parts
// of the program that must not depend on Qt (the port-I/O layer, which
// liblmrtime.so loads) and for values that must be read as the user typed
// them (a device name such as hw:1,0). Sections and keys are case-sensitive; the last of
// repeated keys wins; lines starting with ';' or '#' are comments, and so
// is the rest of a line from a ';' outside quotes; a value in double quotes
// may hold ';' and the escapes \" \\ \n \t \r. Values come as written: a comma is
// part of the text (QSettings would make a list of it). Keys before any
// section header belong to "General", as with QSettings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

class PlainIni {
 public:
  static PlainIni Parse(std::string_view text);
  // nullopt when the file cannot be read.
  static std::optional<PlainIni> Load(const std::string& path);

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

  // A key and the value to write for it.
  struct Setting {
    std::string key;
    std::string value;
  };
  // The text of an ini file with one section's keys replaced by settings
  // (in their order), everything else kept as it was, comments included;
  // a section not yet there is added at the end. Values are written so
  // that both this reader and QSettings give them back as they are.
  static std::string ReplaceSection(std::string_view text, std::string_view section,
                                    const std::vector<Setting>& settings);

 private:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
  };
  std::vector<Entry> entries_;
};

}  // namespace lumora
