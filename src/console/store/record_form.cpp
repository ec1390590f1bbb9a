/*
 * Joins the items of a record into one line; texts go in as they are, and an empty list gives just
 * CR LF.
 */
#include "console/store/record_form.hpp"

#include "console/number_form.hpp"

namespace klovix {

std::string recordText(const std::vector<RecordItem>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    if (const auto* s = std::get_if<std::string>(&items[i])) {
      text += '"';
      text += *s;
      text += '"';
    } else {
      text += writeForm(std::get<float>(items[i]));
    }
  }
  text += "\r\n";
  return text;
}

}  // namespace klovix
