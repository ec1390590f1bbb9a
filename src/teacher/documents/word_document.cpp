// WordprocessingML (.docx): the body's paragraphs in order, table cells one
// by one, list items known by their numbering properties and headings by
// their style.
#include <map>
#include <string>
#include <vector>

#include "teacher/documents/documents.hpp"
#include "teacher/documents/xml_tree.hpp"

namespace klovix {
namespace {

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kMarkup = "http://schemas.openxmlformats.org/markup-compatibility/2006";
// How far a chain of styles based on one another is followed.
constexpr int kMaxStyleDepth = 16;

struct WordStyle {
  std::string name;
  std::string basedOn;
  bool list = false;     // its paragraphs are numbered or bulleted
  bool outline = false;  // it gives an outline level, as headings do
};

struct StyleFacts {
  std::string name;
  bool heading = false;
  bool list = false;
};

bool numbered(const xmlNode* properties) {
  const xmlNode* numbering = childElement(properties, kW, "numPr");
  if (!numbering) return false;
  const xmlNode* id = childElement(numbering, kW, "numId");
  // numId 0 takes a style's numbering away.
  return !id || attribute(id, kW, "val") != "0";
}

bool outlined(const xmlNode* properties) {
  const xmlNode* level = childElement(properties, kW, "outlineLvl");
  // Level 9 is body text.
  return level && attribute(level, kW, "val") != "9";
}

class WordReader {
 public:
  explicit WordReader(const xmlDoc* styles) {
    const xmlNode* root = styles ? xmlDocGetRootElement(styles) : nullptr;
    for (const xmlNode* node = root ? root->children : nullptr; node; node = node->next) {
      if (!isElement(node, kW, "style") || attribute(node, kW, "type") != "paragraph") continue;
      WordStyle style;
      style.name = attribute(childElement(node, kW, "name"), kW, "val");
      style.basedOn = attribute(childElement(node, kW, "basedOn"), kW, "val");
      const xmlNode* properties = childElement(node, kW, "pPr");
      style.list = numbered(properties);
      style.outline = outlined(properties);
      styles_[attribute(node, kW, "styleId")] = style;
    }
  }

  DocumentReading read(const xmlNode* body) {
    visit(body);
    return std::move(reading_);
  }

 private:
  StyleFacts facts(const std::string& id) const {
    StyleFacts found;
    found.name = id;
    found.heading = isHeadingStyleName(id);
    std::string at = id;
    for (int depth = 0; depth < kMaxStyleDepth && !at.empty(); ++depth) {
      const auto style = styles_.find(at);
      if (style == styles_.end()) break;
      if (depth == 0 && !style->second.name.empty()) found.name = style->second.name;
      found.heading =
          found.heading || style->second.outline || isHeadingStyleName(style->second.name);
      found.list = found.list || style->second.list;
      at = style->second.basedOn;
    }
    return found;
  }

  void visit(const xmlNode* node) {
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
      if (isElement(child, kW, "p")) {
        paragraph(child);
      } else if (isElement(child, kMarkup, "Fallback") || isElement(child, kW, "sectPr")) {
        // The fallback repeats what its choice holds.
      } else if (child->type == XML_ELEMENT_NODE) {
        visit(child);
      }
    }
  }

  void paragraph(const xmlNode* p) {
    const xmlNode* properties = childElement(p, kW, "pPr");
    const StyleFacts style = facts(attribute(childElement(properties, kW, "pStyle"), kW, "val"));
    DocumentParagraph line;
    if (style.heading || outlined(properties)) {
      line.kind = DocumentParagraph::Kind::Heading;
      line.style = style.name;
    } else if (childElement(properties, kW, "numPr") ? numbered(properties) : style.list) {
      // The paragraph's own numbering, numId 0 for none, wins over its style's.
      line.kind = DocumentParagraph::Kind::ListItem;
    }
    std::vector<const xmlNode*> boxes;
    collect(p, line, boxes);
    end(line);
    // The paragraphs of a text box come after the one that holds it.
    for (const xmlNode* box : boxes) visit(box);
  }

  void collect(const xmlNode* node, DocumentParagraph& line, std::vector<const xmlNode*>& boxes) {
    for (const xmlNode* child = node->children; child; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      if (isElement(child, kW, "t")) {
        for (const xmlNode* text = child->children; text; text = text->next) {
          if (text->type == XML_TEXT_NODE && text->content)
            line.text += reinterpret_cast<const char*>(text->content);
        }
      } else if (isElement(child, kW, "tab")) {
        line.text += '\t';
      } else if (isElement(child, kW, "br") || isElement(child, kW, "cr")) {
        end(line);
      } else if (isElement(child, kW, "noBreakHyphen")) {
        line.text += '-';
      } else if (isElement(child, kW, "txbxContent")) {
        boxes.push_back(child);
      } else if (!isElement(child, kW, "pPr") && !isElement(child, kW, "rPr") &&
                 !isElement(child, kMarkup, "Fallback")) {
        collect(child, line, boxes);
      }
    }
  }

  // Ends the paragraph's current line; the paragraph goes on as a line of
  // the same kind after a break.
  void end(DocumentParagraph& line) {
    if (!line.text.empty()) reading_.paragraphs.push_back(line);
    line.text.clear();
  }

  std::map<std::string, WordStyle> styles_;
  DocumentReading reading_;
};

}  // namespace

DocumentReading readWordDocument(std::string_view documentXml, std::string_view stylesXml) {
  DocumentReading reading;
  reading.format = "Word document";
  const XmlDocument document = parseXml(documentXml, reading.problem);
  if (!document) return reading;
  std::string ignored;
  const XmlDocument styles = stylesXml.empty() ? nullptr : parseXml(stylesXml, ignored);
  const xmlNode* root = xmlDocGetRootElement(document.get());
  const xmlNode* body = childElement(root, kW, "body");
  if (!isElement(root, kW, "document") || !body) {
    reading.problem = "no document body";
    return reading;
  }
  DocumentReading read = WordReader(styles.get()).read(body);
  read.format = reading.format;
  return read;
}

}  // namespace klovix
