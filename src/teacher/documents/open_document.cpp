// OpenDocument text (.odt): the body's paragraphs and headings in order,
// table cells one by one, list items known by the list they are in and
// headings by their element or their style.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "teacher/documents/documents.hpp"
#include "teacher/documents/xml_tree.hpp"

namespace klovix {
namespace {

constexpr const char* kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr const char* kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr const char* kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr const char* kDraw = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
// Bounds the walk up the parent styles, so styles that name each other as parent cannot keep it
// going for ever.
constexpr int kMaxStyleDepth = 16;

struct OdfStyle {
  std::string shown;   // the display name, or the name
  std::string parent;  // the style it is based on
};

// The paragraph styles of a style part or of a content part's automatic
// styles, by name.
void addStyles(const xmlNode* container, std::map<std::string, OdfStyle>& styles) {
  for (const xmlNode* node = container ? container->children : nullptr; node; node = node->next) {
    if (!isElement(node, kStyle, "style")) continue;
    const std::string name = attribute(node, kStyle, "name");
    std::string shown = attribute(node, kStyle, "display-name");
    // A later entry replaces an earlier one of the same name, so the order of calls matters:
    // readOpenDocument adds the shared styles first and the content's automatic styles last, which
    // then win.
    styles[name] = {shown.empty() ? name : shown, attribute(node, kStyle, "parent-style-name")};
  }
}

class OdfReader {
 public:
  explicit OdfReader(std::map<std::string, OdfStyle> styles) : styles_(std::move(styles)) {}

  DocumentReading read(const xmlNode* text) {
    visit(text, false);
    return std::move(reading_);
  }

 private:
  // The heading style among a style and those it is based on, or empty.
  std::string headingStyle(std::string name) const {
    // Tests the current style, then goes on to its parent. For a style P1 whose parent
    // Heading_20_1 is shown as "Heading 1", the first step finds nothing and the second returns
    // "Heading 1". A paragraph without a style skips the loop.
    for (int depth = 0; depth < kMaxStyleDepth && !name.empty(); ++depth) {
      const auto style = styles_.find(name);
      // A name with no entry is still tested as it stands before the walk ends, so a heading can
      // be known without the styles part.
      std::string shown = style == styles_.end() ? name : style->second.shown;
      if (isHeadingStyleName(shown) || isHeadingStyleName(name)) return shown;
      if (style == styles_.end()) break;
      name = style->second.parent;
    }
    return {};
  }

  // Goes down through tables, sections and other containers with inList unchanged; only a list
  // turns it on. It stops at a paragraph, whose inside collect reads.
  void visit(const xmlNode* node, bool inList) {
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
      if (isElement(child, kText, "p") || isElement(child, kText, "h")) {
        paragraph(child, inList);
      } else if (isElement(child, kText, "list")) {
        visit(child, true);
      } else if (isElement(child, kText, "tracked-changes") ||
                 isElement(child, kOffice, "annotation") || isElement(child, kText, "note")) {
        // Not the document's own text.
      } else if (child->type == XML_ELEMENT_NODE) {
        visit(child, inList);
      }
    }
  }

  void paragraph(const xmlNode* p, bool inList) {
    DocumentParagraph line;
    const std::string style = attribute(p, kText, "style-name");
    const std::string heading = headingStyle(style);
    if (isElement(p, kText, "h") || !heading.empty()) {
      line.kind = DocumentParagraph::Kind::Heading;
      // The label falls back from the heading style found to the paragraph's own style name, then
      // to "Heading".
      line.style = heading.empty() ? (style.empty() ? "Heading" : style) : heading;
    } else if (inList) {
      line.kind = DocumentParagraph::Kind::ListItem;
    }
    std::vector<const xmlNode*> boxes;
    collect(p, line, boxes);
    end(line);
    // Boxes wait until the paragraph's last line is stored, so their paragraphs follow it instead
    // of splitting it. They start outside any list, even when the paragraph is a list item.
    for (const xmlNode* box : boxes) visit(box, false);
  }

  void collect(const xmlNode* node, DocumentParagraph& line, std::vector<const xmlNode*>& boxes) {
    for (const xmlNode* child = node->children; child; child = child->next) {
      if (child->type == XML_TEXT_NODE && child->content) {
        line.text += reinterpret_cast<const char*>(child->content);
      } else if (isElement(child, kText, "s")) {
        const std::string count = attribute(child, kText, "c");
        // No count means one blank. A count of 3 gives 3, 500 is cut to 64, and 0 or a text that
        // is no number ends as 1 through the max below.
        const int blanks = count.empty() ? 1 : std::min(std::atoi(count.c_str()), 64);
        line.text.append(static_cast<std::size_t>(std::max(blanks, 1)), ' ');
      } else if (isElement(child, kText, "tab")) {
        line.text += '\t';
      } else if (isElement(child, kText, "line-break")) {
        // The line keeps its kind and style, so a heading with a break between two texts gives two
        // heading entries.
        end(line);
      } else if (isElement(child, kDraw, "text-box")) {
        boxes.push_back(child);
      } else if (isElement(child, kText, "note") || isElement(child, kOffice, "annotation")) {
        // A footnote or a comment is not the paragraph's text.
      } else if (child->type == XML_ELEMENT_NODE) {
        collect(child, line, boxes);
      }
    }
  }

  void end(DocumentParagraph& line) {
    // Stores a copy, since collect may go on filling the same line after a break; an empty line
    // leaves no entry.
    if (!line.text.empty()) reading_.paragraphs.push_back(line);
    line.text.clear();
  }

  std::map<std::string, OdfStyle> styles_;
  DocumentReading reading_;
};

}  // namespace

DocumentReading readOpenDocument(std::string_view contentXml, std::string_view stylesXml) {
  DocumentReading reading;
  reading.format = "OpenDocument text";
  const XmlDocument content = parseXml(contentXml, reading.problem);
  if (!content) return reading;
  const xmlNode* root = xmlDocGetRootElement(content.get());
  const xmlNode* text = childElement(childElement(root, kOffice, "body"), kOffice, "text");
  if (!isElement(root, kOffice, "document-content") || !text) {
    reading.problem = "no text body";
    return reading;
  }
  std::map<std::string, OdfStyle> styles;
  // A styles part that does not parse is passed over and its reason dropped: the text can still be
  // read with the content's own styles.
  std::string ignored;
  if (const XmlDocument shared = stylesXml.empty() ? nullptr : parseXml(stylesXml, ignored))
    addStyles(childElement(xmlDocGetRootElement(shared.get()), kOffice, "styles"), styles);
  addStyles(childElement(root, kOffice, "automatic-styles"), styles);
  DocumentReading read = OdfReader(std::move(styles)).read(text);
  read.format = reading.format;
  return read;
}

}  // namespace klovix
