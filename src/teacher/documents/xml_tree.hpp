#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace klovix {

struct XmlDocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocumentFree>;

// Parses `xml` without reaching the network and without expanding entities
// past libxml2's own limits; nothing, with libxml2's reason in `problem`,
// for what is not well formed.
XmlDocument parseXml(std::string_view xml, std::string& problem);

// Whether `node` is the element `name` of the namespace `ns`.
bool isElement(const xmlNode* node, const char* ns, const char* name);

// The attribute `name` of the namespace `ns`, or empty.
std::string attribute(const xmlNode* node, const char* ns, const char* name);

// The first child element `name` of the namespace `ns`, or nullptr.
const xmlNode* childElement(const xmlNode* node, const char* ns, const char* name);

// Whether a style's name is a heading's: "Heading 1", "heading1",
// "Heading_20_2", "Title", "Subtitle", in any case.
bool isHeadingStyleName(std::string_view name);

}  // namespace klovix
