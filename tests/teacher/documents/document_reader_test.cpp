/*
 * Feeds small pieces of XML to the Word and OpenDocument readers and compares the paragraphs they
 * return. Each case is wrapped in a complete document, read together with a separate styles part,
 * and flattened to short strings that show kind and text. The cases fix which paragraphs count as
 * headings or list items, in what order nested content comes out, and what is left out. The last
 * test covers the joining of accents, which is reached through the reader object and not through
 * the two free functions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "teacher/documents/documents.hpp"

namespace klovix {
namespace {

using Kind = DocumentParagraph::Kind;

// A paragraph as "kind:text", for comparing a reading at a glance.
std::vector<std::string> shown(const DocumentReading& reading) {
  std::vector<std::string> lines;
  for (const DocumentParagraph& p : reading.paragraphs) {
    // Every kind other than Heading and ListItem shows as T, so a paragraph of the wrong kind
    // fails the comparison just as wrong text does.
    const char* kind = p.kind == Kind::Heading ? "H" : p.kind == Kind::ListItem ? "L" : "T";
    lines.push_back(std::string(kind) + ":" + p.text);
  }
  return lines;
}

// Puts `body` inside a document that declares the w and mc prefixes. The cases use both, mc for
// the text box, and a prefix without its declaration would not be well-formed for a parser that
// knows namespaces.
std::string wordBody(const std::string& body) {
  return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>" +
         body + "</w:body></w:document>";
}

// Each style can be recognised in one way only. The id berschrift1 says nothing, so its name
// "heading 1" has to. Kapitel has neither a telling name nor a level and gets level 0 from
// Outline, which stands after it, so a base style can't be looked up while the styles are still
// being read in order. Liste makes a list item through its numbering.
const std::string kWordStyles =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:style w:type=\"paragraph\" w:styleId=\"berschrift1\"><w:name w:val=\"heading 1\"/>"
    "</w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Kapitel\"><w:basedOn w:val=\"Outline\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Outline\"><w:pPr><w:outlineLvl w:val=\"0\"/>"
    "</w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Liste\"><w:pPr><w:numPr><w:numId w:val=\"3\"/>"
    "</w:numPr></w:pPr></w:style></w:styles>";

// What Word writes beyond a plain paragraph, each in a small fixture.
TEST(WordDocument, ParagraphsAsTheDocumentMeansThem) {
  // Two cases need a closer look. In the list case paragraph c has the style Liste, whose numId is
  // 3, but its own numId 0 overrides that and makes it plain text. In the text box case the box
  // sits between the runs a and b, yet the paragraph comes out whole as "ab" before "boxed", which
  // appears once although the XML holds it twice.
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> lines;
  } const cases[] = {
      {"a heading by a translated style's name",
       "<w:p><w:pPr><w:pStyle w:val=\"berschrift1\"/></w:pPr><w:r><w:t>Week</w:t></w:r></w:p>",
       {"H:Week"}},
      {"a heading by the outline level of the style it is based on",
       "<w:p><w:pPr><w:pStyle w:val=\"Kapitel\"/></w:pPr><w:r><w:t>Week</w:t></w:r></w:p>",
       {"H:Week"}},
      {"list items by numbering and by a list style; numId 0 is none",
       "<w:p><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>a</w:t></w:r>"
       "</w:p><w:p><w:pPr><w:pStyle w:val=\"Liste\"/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>"
       "<w:p><w:pPr><w:pStyle w:val=\"Liste\"/><w:numPr><w:numId w:val=\"0\"/></w:numPr>"
       "</w:pPr><w:r><w:t>c</w:t></w:r></w:p>",
       {"L:a", "L:b", "T:c"}},
      {"runs, a link, a tab and a no-break hyphen joined; deleted text left out",
       "<w:p><w:r><w:t xml:space=\"preserve\">ice </w:t></w:r><w:hyperlink><w:r><w:t>cream"
       "</w:t></w:r></w:hyperlink><w:del><w:r><w:delText>old</w:delText></w:r></w:del>"
       "<w:r><w:tab/><w:t>x</w:t><w:noBreakHyphen/><w:t>ray</w:t></w:r></w:p>",
       {"T:ice cream\tx-ray"}},
      {"a table's cells in order, a nested one inside",
       "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:tbl><w:tr><w:tc>"
       "<w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>",
       {"T:a", "T:b"}},
      {"a text box after its paragraph, its fallback copy left out",
       "<w:p><w:r><w:t>a</w:t></w:r><w:r><mc:AlternateContent><mc:Choice><w:drawing>"
       "<w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent></w:drawing>"
       "</mc:Choice><mc:Fallback><w:pict><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p>"
       "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r>"
       "<w:r><w:t>b</w:t></w:r></w:p>",
       {"T:ab", "T:boxed"}},
      {"a line break ends a line; empty paragraphs give none",
       "<w:p/><w:p><w:r><w:t>cat</w:t><w:br/><w:t>dog</w:t><w:br/></w:r></w:p>",
       {"T:cat", "T:dog"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DocumentReading reading = readWordDocument(wordBody(c.body), kWordStyles);
    // An empty problem means that the document was read. It is checked apart from the lines, so
    // that a failed reading shows its reason.
    EXPECT_EQ(reading.problem, "");
    EXPECT_EQ(shown(reading), c.lines);
  }
  // XML that breaks off gives a problem and no exception; the format is still filled in, so that a
  // message can name the kind of document.
  const DocumentReading broken = readWordDocument("<w:document><w:body>", "");
  EXPECT_EQ(broken.format, "Word document");
  EXPECT_NE(broken.problem, "");
}

// Builds the content part of a document. Automatic styles stand in it beside the text, while the
// named styles they are based on come from the separate styles part.
std::string odfContent(const std::string& automatic, const std::string& text) {
  return "<office:document-content "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\">"
         "<office:automatic-styles>" +
         automatic + "</office:automatic-styles><office:body><office:text>" + text +
         "</office:text></office:body></office:document-content>";
}

TEST(OpenDocument, ParagraphsAsTheDocumentMeansThem) {
  // The named style is a heading by its display name, "Heading 2"; the internal name has _20_ in
  // place of the space. The first case reaches it from P1 through the parent name, so the lookup
  // has to cross from the content part to this one.
  const std::string styles =
      "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\"><office:styles>"
      "<style:style style:name=\"Heading_20_2\" style:display-name=\"Heading 2\" "
      "style:family=\"paragraph\"/></office:styles></office:document-styles>";
  // `automatic` is empty where the case needs no style. In the third case text:c="2" stands for
  // two spaces, hence the double space in "ice  cream", and the paragraphs inside the note and the
  // comment must not come out as lines of their own.
  struct Case {
    const char* what;
    std::string automatic;
    std::string text;
    std::vector<std::string> lines;
  } const cases[] = {
      {"a heading by the style an automatic style is based on",
       "<style:style style:name=\"P1\" style:parent-style-name=\"Heading_20_2\"/>",
       "<text:p text:style-name=\"P1\">Week</text:p><text:p>cat</text:p>",
       {"H:Week", "T:cat"}},
      {"nested lists are list items; a heading inside a list stays a heading",
       "",
       "<text:list><text:list-item><text:p>a</text:p><text:list><text:list-item><text:p>b"
       "</text:p></text:list-item></text:list></text:list-item><text:list-item><text:h>Extra"
       "</text:h></text:list-item></text:list>",
       {"L:a", "L:b", "H:Extra"}},
      {"spaces counted, spans joined, notes and comments left out",
       "",
       "<text:p>ice<text:s text:c=\"2\"/><text:span>cream</text:span><text:note><text:note-body>"
       "<text:p>a note</text:p></text:note-body></text:note><office:annotation><text:p>mine"
       "</text:p></office:annotation></text:p>",
       {"T:ice  cream"}},
      {"table cells in order",
       "",
       "<table:table><table:table-row><table:table-cell><text:p>a</text:p></table:table-cell>"
       "<table:table-cell><text:p>b</text:p></table:table-cell></table:table-row></table:table>",
       {"T:a", "T:b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DocumentReading reading = readOpenDocument(odfContent(c.automatic, c.text), styles);
    EXPECT_EQ(reading.problem, "");
    EXPECT_EQ(shown(reading), c.lines);
  }
  // A paragraph that names no style has an empty style name, not one made up by the reader.
  EXPECT_EQ(readOpenDocument(odfContent("", "<text:p>a</text:p>"), styles).paragraphs[0].style, "");
  // Well-formed XML without a text body is a problem too, not an empty document.
  EXPECT_NE(readOpenDocument("<office:document-content/>", "").problem, "");
}

TEST(DocumentReader, ComposesAccentsWhereUnicodeHasTheLetter) {
  const auto reader = makeLibraryDocumentReader();
  // The letter e with U+0301 becomes the single letter U+00E9, and n with U+0303 becomes U+00F1.
  // Unicode has no single letter for q with a tilde, so that pair stays as two characters. The
  // literals are split because the a of "ata" would otherwise be read as another hex digit of
  // \x83.
  EXPECT_EQ(reader->composed("cafe\xCC\x81 pin\xCC\x83"
                             "ata q\xCC\x83"),
            "caf\xC3\xA9 pi\xC3\xB1"
            "ata q\xCC\x83");
  // A lone 0xE9 is not UTF-8. The whole text is then refused, with no partly composed result.
  EXPECT_EQ(reader->composed("caf\xE9"), std::nullopt);
}

}  // namespace
}  // namespace klovix
