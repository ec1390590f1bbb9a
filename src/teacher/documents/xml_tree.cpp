/*
 * Wraps libxml2 for the document readers. parseXml turns a part's bytes into a tree that its
 * XmlDocument owns, and the lookups walk that tree by namespace and local name. The nodes they
 * return belong to the tree, so the XmlDocument has to outlive them, while attribute values come
 * back as independent strings.
 */
#include "teacher/documents/xml_tree.hpp"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>

namespace klovix {
namespace {

// Compares the namespace's URI, not its prefix, since a document may bind any prefix to it.
bool inNamespace(const xmlNode* node, const char* ns) {
  return node->ns != nullptr && node->ns->href != nullptr &&
         xmlStrEqual(node->ns->href, reinterpret_cast<const xmlChar*>(ns));
}

}  // namespace

XmlDocument parseXml(std::string_view xml, std::string& problem) {
  // xmlReadMemory takes the size as an int, so a larger one has to be refused before the cast.
  if (xml.size() > static_cast<std::size_t>(INT_MAX)) {
    problem = "a part too large to read";
    return nullptr;
  }
  // Nothing of a document's text needs a DTD, the network or libxml2's
  // messages on standard error.
  XmlDocument document(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!document) {
    const xmlError* error = xmlGetLastError();
    problem = error && error->message ? std::string(error->message) : "not well-formed XML";
    // libxml2 ends its messages with a line feed, which would break a line that shows the problem.
    while (!problem.empty() && (problem.back() == '\n' || problem.back() == ' '))
      problem.pop_back();
  }
  return document;
}

bool isElement(const xmlNode* node, const char* ns, const char* name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && inNamespace(node, ns) &&
         xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

std::string attribute(const xmlNode* node, const char* ns, const char* name) {
  xmlChar* value = xmlGetNsProp(node, reinterpret_cast<const xmlChar*>(name),
                                reinterpret_cast<const xmlChar*>(ns));
  // A missing attribute and an empty one look the same to the caller.
  if (value == nullptr) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

const xmlNode* childElement(const xmlNode* node, const char* ns, const char* name) {
  for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
    if (isElement(child, ns, name)) return child;
  }
  return nullptr;
}

bool isHeadingStyleName(std::string_view name) {
  std::string plain;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // OpenDocument writes a blank in a style's name as _20_.
    if (name.substr(i, 4) == "_20_") {
      // With the loop's own step this passes all four characters of the mark.
      i += 3;
      continue;
    }
    const char c = name[i];
    if (c == ' ' || c == '_' || c == '-') continue;
    plain += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // "Heading_20_2" becomes "heading2" and matches by its beginning; titles must match whole, so
  // "Title Page", as "titlepage", does not.
  return plain.starts_with("heading") || plain == "title" || plain == "subtitle";
}

}  // namespace klovix
