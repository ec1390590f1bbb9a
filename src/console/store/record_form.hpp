#pragma once

#include <string>
#include <variant>
#include <vector>

namespace klovix {

// One item of a file record: a text or a single-precision number.
using RecordItem = std::variant<std::string, float>;

// The record in write form: texts in double quotes, numbers in writeForm,
// separated by commas, ended by CR LF.
std::string recordText(const std::vector<RecordItem>& items);

}  // namespace klovix
