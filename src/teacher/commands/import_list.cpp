/*
 * Turns a plain text or a word-processor document into a word list. runImport checks the command
 * line and opens the input, importText runs an Importer under an InterruptWatch and turns its
 * exceptions into messages, and reportOutcome maps the result to a message and an exit status.
 * Inside the Importer, lines of a LineStream and paragraphs of a DocumentReader both go through
 * take(), which classifies them and may hold back up to two, and then emit(), which counts, writes
 * or reports them. flushHeld() must follow the last line, or words still held would be lost. The
 * list is written as a replacement and takes its name with the commit at the very end.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "classfiles/word_list_file.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "console/text_ops.hpp"
#include "teacher/cli/command_line.hpp"
#include "teacher/cli/document_reader.hpp"
#include "teacher/cli/interrupt_watch.hpp"
#include "teacher/cli/text_charset.hpp"
#include "teacher/commands/line_stream.hpp"
#include "teacher/commands/name_argument.hpp"
#include "teacher/commands/text_encoding.hpp"
#include "teacher/commands/text_lines.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

constexpr std::string_view kImportHelp =
    "Usage: klovix import [--strict] [--replace] [--keep-all] [--dry-run]\n"
    "                     [--encoding=NAME] TEXTFILE NAME\n"
    "\n"
    "Makes the word list NAME.FIL in the current directory from TEXTFILE (- for\n"
    "standard input): one word a line, UTF-8 or ASCII, blank lines and the blanks\n"
    "around a word ignored. Words are upper-cased as the program stores them.\n"
    "\n"
    "TEXTFILE may also be a Word (.docx) or LibreOffice (.odt) document: its\n"
    "paragraphs, list items and table cells are read in order, and paragraphs in\n"
    "a heading style are left out. A text in UTF-16 or UTF-32 with a byte-order\n"
    "mark is read as such; one that is not UTF-8 is read as Windows-1252, and the\n"
    "summary says so. Any other kind of file (PDF, .doc, an image) is refused.\n"
    "\n"
    "A list copied from a document is read as the teacher meant it: list markers\n"
    "at the start of a line (1.  2)  a)  -  *  and the typographic dashes and\n"
    "bullet) are taken off; curly apostrophes, dashes and the no-break space\n"
    "become ' - and a blank; a line of more than three words, or one ending in a\n"
    "colon, is taken for a heading or a sentence and left out. Each line left\n"
    "out or refused is reported with its line number on standard error. A line\n"
    "is refused when it cannot be a word: more than 34 characters, a double\n"
    "quote, a control character or one the program's character set lacks.\n"
    "A short line just before a numbered or bulleted block of two or more lines\n"
    "is that block's heading, and lines such as - - -  * * *  ___ are separators:\n"
    "both are left out. Zero-width and direction marks are dropped, and a letter\n"
    "followed by a combining accent is joined into the accented letter.\n"
    "\n"
    "A text of more than 64 MiB, or of more than 1000000 words, is not imported.\n"
    "\n"
    "Options:\n"
    "  --strict    import nothing when any line is refused\n"
    "  --replace   replace an existing list of that name\n"
    "  --keep-all  keep every line as it is: no marker taken off, no heading\n"
    "              left out\n"
    "  --dry-run   show the words the list would hold, one a line, and write\n"
    "              nothing\n"
    "  --encoding=NAME\n"
    "              read the text in NAME: utf-8, windows-1252, utf-16le, utf-16be,\n"
    "              utf-32le or utf-32be\n"
    "  --class URL into the class folder of a WebDAV server, where the name is\n"
    "              still free (the login from ~/.netrc or asked on the terminal)\n"
    "  --help      show this help and end\n"
    "\n"
    "Exit status: 0 when the list was written, 1 when nothing could be written,\n"
    "2 for a bad command line or list name. Ended by SIGINT, SIGTERM or SIGHUP,\n"
    "it removes its unfinished list first.\n";

// Only --encoding carries a value, read with value(); the others are plain flags asked for with
// has().
constexpr OptionSpec kOptions[] = {{"--strict"},
                                   {"--replace"},
                                   {"--keep-all"},
                                   {"--dry-run"},
                                   {"--encoding", OptionSpec::Takes::Value},
                                   {"--help"}};

// The limits that stop a text that never ends (/dev/zero, yes): far above
// any class's list, far below what would fill a disk or take minutes.
constexpr std::uint64_t kMaxTextBytes = 64ULL * 1024 * 1024;
// emit() counts a word before it compares, so exactly 1000000 words pass and the next one ends the
// import.
constexpr std::size_t kMaxWords = 1000000;
// Past this many, lines refused or left out are counted but no longer shown
// one by one, so an endless text of them cannot flood the terminal.
constexpr std::size_t kMaxShownLines = 100;

// Only exactly 1 takes the singular, so a count of 0 reads "0 words".
std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// What the import did, by kind, for the summary.
struct ImportCounts {
  std::size_t words = 0;
  // The counts down to accents tell of lines changed but kept as words, those from headings on of
  // lines not kept.
  std::size_t numbering = 0;
  std::size_t bullets = 0;
  std::size_t punctuation = 0;
  std::size_t marks = 0;
  std::size_t accents = 0;
  std::size_t headings = 0;
  std::size_t sentences = 0;
  std::size_t separators = 0;
  std::size_t refused = 0;
  // What the text was read as, when that was not UTF-8 or ASCII.
  std::string readAs;

  // "(numbering removed from 2 lines, 1 heading left out, 1 line refused)",
  // or empty when nothing was changed.
  std::string changes() const {
    std::vector<std::string> parts;
    if (!readAs.empty()) parts.push_back("read as " + readAs);
    if (numbering) parts.push_back("numbering removed from " + plural(numbering, "line", "lines"));
    if (bullets) parts.push_back("bullets removed from " + plural(bullets, "line", "lines"));
    if (punctuation)
      parts.push_back("punctuation made plain in " + plural(punctuation, "line", "lines"));
    if (marks) parts.push_back("invisible marks dropped from " + plural(marks, "line", "lines"));
    if (accents) parts.push_back("accents joined in " + plural(accents, "line", "lines"));
    if (headings) parts.push_back(plural(headings, "heading", "headings") + " left out");
    if (sentences) parts.push_back(plural(sentences, "sentence", "sentences") + " left out");
    if (separators)
      parts.push_back(plural(separators, "separator line", "separator lines") + " left out");
    if (refused) parts.push_back(plural(refused, "line", "lines") + " refused");
    std::string text;
    // The first part opens the parenthesis and the later ones follow a comma: numbering 2 and
    // refused 1 give " (numbering removed from 2 lines, 1 line refused)". The leading blank lets
    // callers append the text straight after the word count.
    for (const std::string& part : parts) text += (text.empty() ? " (" : ", ") + part;
    return text.empty() ? text : text + ")";
  }
};

// The command line once checked. textPath only borrows its characters, so the arguments must
// outlive the request.
struct ImportRequest {
  std::string_view textPath;
  std::string shownPath;  // as the diagnostics name it
  NameArgument list;
  DocumentRules rules = DocumentRules::Apply;
  // Guess stands when no --encoding was given; run() tells binaryKind whether an encoding was
  // named.
  TextEncoding encoding = TextEncoding::Guess;
  bool dryRun = false;
  bool strict = false;
  Overwrite overwrite = Overwrite::No;
};

// How one import ended, for the caller to report.
enum class Outcome { Written, Shown, Taken, NoWords, Strict, TooManyWords, NotText };

// One line of a text, or one paragraph of a document, as the rules see it.
struct SourceLine {
  // Counted from 1: the line in a text, the paragraph in a document, where empty paragraphs count
  // too.
  std::uint64_t number = 0;
  // Borrowed from the stream or the document. In a text it holds only until the next line is read,
  // so take() copies whatever it keeps.
  std::string_view text;
  bool tooLong = false;
  DocumentParagraph::Kind kind = DocumentParagraph::Kind::Text;
  std::string_view style = {};  // a heading's style
};

// A line whose fate waits for the lines after it: a short line just before a
// numbered or bulleted block, of two items at least, is that block's heading.
struct HeldLine {
  std::uint64_t number = 0;
  // A copy, since the view in SourceLine is gone by the time the line's fate is known.
  std::string trimmed;
  TextLine result;
  bool marksDropped = false;
};

// Serves a single run: counts, held lines and the number of reports are not reset. Between two
// calls of take() it is in one of three states: nothing held, a possible heading in held_, or that
// line plus the first item of a possible block in firstItem_. The request and the context are kept
// by reference and must outlive it.
class Importer {
 public:
  Importer(const ImportRequest& request, TeacherContext& context)
      : request_(request), context_(context), glyphs_(context.style.glyphs) {
    // The reader is fetched inside the call, so it is not made before a composition is asked for.
    // The lambda keeps `this`: an Importer moved elsewhere would leave it pointing at the old
    // object.
    composer_ = [this](std::string_view text) -> std::optional<std::string> {
      DocumentReader* reader = this->reader();
      return reader ? reader->composed(text) : std::nullopt;
    };
  }

  // One diagnostic line, made safe for the terminal.
  void say(std::string_view line) {
    diagnostic(context_, "import") << diagnosticText(line, glyphs_) << "\n";
  }
  // A line of the text reported where it is ("FILE:LINE: ..."), made safe too.
  void sayAt(std::string_view line) { context_.err << diagnosticText(line, glyphs_) << "\n"; }

  const ImportCounts& counts() const { return counts_; }
  // Why the file is not read, for Outcome::NotText.
  const std::string& notText() const { return notText_; }

  // Reads the text from `fd` into the list (or onto the output for a dry
  // run). Throws what LineStream throws, and Failure for a write.
  Outcome run(int fd, InterruptWatch& watch) {
    // Local to run(), so every way out, by return or by exception, destroys the store before
    // importText reports the result or ends by a signal.
    FileStore files(context_.directory);
    const bool writing = !request_.dryRun;
    // Asked before any input is read, so a taken name is reported at once. The list may still
    // appear during the import, which is why a refused commit below gives Taken as well. A dry run
    // skips the question, as it writes nothing.
    if (writing && request_.overwrite == Overwrite::No && files.isThere(1, request_.list.fileName))
      return Outcome::Taken;
    if (writing) files.openReplacement(1, request_.list.fileName);
    // Null is what makes emit() show the words instead of writing them. It points at a local, so
    // it must not be used once run() has returned.
    files_ = writing ? &files : nullptr;
    LineStream stream(fd, watch, kMaxLineBytes, kMaxTextBytes, request_.encoding);
    // Looking at the head does not use it up: readAll() and next() still deliver those bytes. Both
    // empty the string behind this view, so it must not be read after either.
    const std::string_view head = stream.head();
    std::optional<DocumentReading> document;
    // .docx and .odt files are zip archives, so the content decides here and not the file's
    // extension. An --encoding has no effect on a document.
    if (isZipArchive(head)) {
      // Unlike a text, a document is held in memory whole; the stream's byte limit bounds its
      // size.
      document = readDocument(stream.readAll());
      if (!document) return Outcome::NotText;
    } else if (const std::optional<std::string> kind =
                   binaryKind(head, request_.encoding != TextEncoding::Guess)) {
      notText_ = request_.shownPath + " looks like " + *kind + "; save it as text or .docx";
      return Outcome::NotText;
    }
    // Turns false when take() meets the word past the limit; from then on nothing more is read or
    // flushed.
    bool within = true;
    if (document) {
      std::uint64_t number = 0;
      for (const DocumentParagraph& paragraph : document->paragraphs) {
        // Paragraphs do not pass through the stream's line cutting, so the length limit is applied
        // to them here.
        within = take({++number, paragraph.text, paragraph.text.size() > kMaxLineBytes,
                       paragraph.kind, paragraph.style});
        if (!within) break;
      }
    } else {
      LineStream::Line line;
      while (within && stream.next(line)) within = take({line.number, line.text, line.tooLong});
    }
    // A plain word at the end of the text is still held at this point. With the lines "cat" and
    // "dog", dog's arrival emits cat, and dog itself goes out only here.
    within = within && flushHeld();
    if (!within) return Outcome::TooManyWords;
    const TextEncoding readAs = stream.readAs();
    // The stream's decoder is not used for a document, so its answer counts only for a text. UTF-8
    // and Guess leave readAs empty, and changes() then says nothing of an encoding.
    if (!document && readAs != TextEncoding::Guess && readAs != TextEncoding::Utf8)
      counts_.readAs = encodingName(readAs);
    // Asked before the word count, so a text with nothing but refused lines ends as Strict under
    // --strict and as NoWords without it. It holds for a dry run too, whose words are already
    // shown by then.
    if (counts_.refused > 0 && request_.strict) return Outcome::Strict;
    if (counts_.words == 0) return Outcome::NoWords;
    if (!writing) return Outcome::Shown;
    return files.commitReplacement(1, request_.overwrite) ? Outcome::Written : Outcome::Taken;
  }

 private:
  DocumentReader* reader() {
    // One attempt only: a failure is remembered, so composing accents does not try again for each
    // line, and readerProblem_ keeps the reason for readDocument().
    if (!readerTried_) {
      readerTried_ = true;
      if (context_.makeDocumentReader) {
        reader_ = context_.makeDocumentReader(readerProblem_);
      } else {
        readerProblem_ = "no document reader in this edition";
      }
    }
    return reader_.get();
  }

  // The paragraphs of a .docx or an .odt; nothing, with the line that says
  // why in notText_, for an archive that is neither or cannot be read.
  std::optional<DocumentReading> readDocument(const std::string& bytes) {
    const std::string& path = request_.shownPath;
    DocumentReader* documents = reader();
    if (!documents) {
      notText_ = path + " looks like a zip archive or a document, but documents cannot be read " +
                 "here: " + readerProblem_ + "; save it as text";
      return std::nullopt;
    }
    DocumentReading reading = documents->read(bytes);
    // The order matters: an empty format means the archive was not recognised, and only for a
    // recognised format does a problem mean a damaged document.
    if (reading.format.empty()) {
      notText_ = path + " looks like a zip archive, not a .docx or .odt document; save it as " +
                 "text or .docx";
    } else if (!reading.problem.empty()) {
      notText_ = path + " looks like a damaged " + reading.format + " (" + reading.problem +
                 "); save it as text or .docx";
    } else {
      return reading;
    }
    return std::nullopt;
  }

  std::string where(std::uint64_t number) const {
    return request_.shownPath + ":" + std::to_string(number) + ": ";
  }

  // Takes one line through the rules; false when the list would grow past
  // its most words.
  bool take(const SourceLine& line) {
    const bool apply = request_.rules == DocumentRules::Apply;
    // Tested first because the stream has cut such a line, so its text cannot be judged. It counts
    // as refused and so stops a --strict import.
    if (line.tooLong) {
      ++counts_.refused;
      report(where(line.number) + "longer than " + std::to_string(kMaxLineBytes) + " bytes");
      return true;
    }
    bool dropped = false;
    // Marks go before the trimming, so that a line of nothing but zero-width marks ends up empty
    // and is skipped as blank.
    const std::string kept = withoutInvisibleMarks(line.text, dropped);
    const std::string_view trimmed = trimmedLine(kept);
    // Returns without touching the held lines, so a heading still finds its block across a blank
    // line: "Animals", a blank, "1. cat", "2. dog" leaves Animals out.
    if (trimmed.empty()) return true;
    // With --keep-all a paragraph in a heading style is not left out here but goes on as any other
    // line does.
    if (apply && line.kind == DocumentParagraph::Kind::Heading) {
      // The held lines come earlier in the text, and this heading parts them from any block that
      // follows, so they go out first as the words they are.
      if (!flushHeld()) return false;
      ++counts_.headings;
      report(where(line.number) + "has the heading style \"" + std::string(line.style) +
             "\", left out: \"" + std::string(trimmed) + "\"");
      return true;
    }
    HeldLine next{line.number, std::string(trimmed),
                  classifyLine(trimmed, request_.rules, composer_), dropped};
    // A list item of a document counts as marked by its kind alone. In a text, a marker must have
    // been taken off and the rest must have passed as a word, so a refused or left-out line does
    // not make a block.
    const bool marked = line.kind == DocumentParagraph::Kind::ListItem ||
                        (next.result.kind == TextLine::Kind::Word &&
                         (next.result.numberingRemoved || next.result.bulletRemoved));
    // Two lines are waiting, and this one settles both. After "Pets" and "1. cat", a line "2. dog"
    // makes Pets a heading, while a plain "dog" shows there was no block, and both Pets and cat go
    // out as words.
    if (held_ && firstItem_) {
      // exchange takes the line out and leaves the optional empty in one step; an optional merely
      // moved from would still count as holding a line.
      HeldLine before = *std::exchange(held_, std::nullopt);
      if (marked) {
        // Changing the kind is enough for emit() to report and count the line as a heading instead
        // of writing it.
        before.result.kind = TextLine::Kind::Heading;
        before.result.word.clear();
      }
      if (!emit(before) || !emit(*std::exchange(firstItem_, std::nullopt))) return false;
    } else if (held_ && marked) {
      // One item does not make a block yet, so it waits beside the held line until the next line
      // settles it.
      firstItem_ = std::move(next);
      return true;
    } else if (held_ && !emit(*std::exchange(held_, std::nullopt))) {
      return false;
    }
    // Only an unmarked word can still turn out to be a heading. held_ is empty by now, whichever
    // branch was taken above, so nothing is overwritten. With --keep-all no line waits at all.
    if (apply && !marked && next.result.kind == TextLine::Kind::Word) {
      held_ = std::move(next);
      return true;
    }
    return emit(next);
  }

  // Emits the lines held back for a block that did not come.
  bool flushHeld() {
    // held_ goes first to keep the order of the text. Returns false, like take(), when a word goes
    // past the limit.
    if (held_ && !emit(*std::exchange(held_, std::nullopt))) return false;
    return !firstItem_ || emit(*std::exchange(firstItem_, std::nullopt));
  }

  // Writes, shows or reports one line whose fate is known.
  bool emit(const HeldLine& line) {
    // Returns false only for the word past the limit; lines refused or left out return true, as
    // they do not add to the list.
    const TextLine& result = line.result;
    switch (result.kind) {
      case TextLine::Kind::Refused:
        ++counts_.refused;
        report(where(line.number) + result.reason);
        return true;
      case TextLine::Kind::Heading:
      case TextLine::Kind::Sentence: {
        const bool heading = result.kind == TextLine::Kind::Heading;
        ++(heading ? counts_.headings : counts_.sentences);
        report(where(line.number) + "looks like a " + (heading ? "heading" : "sentence") +
               ", left out: \"" + line.trimmed + "\"");
        return true;
      }
      case TextLine::Kind::Separator:
        ++counts_.separators;
        report(where(line.number) + "looks like a separator, left out");
        return true;
      case TextLine::Kind::Word: break;
    }
    // Only words get this far, so a marker taken off a line that was then left out is not counted.
    // One line can raise several counts: a numbered word with a curly apostrophe adds to numbering
    // and to punctuation.
    counts_.numbering += result.numberingRemoved ? 1 : 0;
    counts_.bullets += result.bulletRemoved ? 1 : 0;
    counts_.punctuation += result.punctuationMapped ? 1 : 0;
    counts_.marks += line.marksDropped ? 1 : 0;
    counts_.accents += result.accentsJoined ? 1 : 0;
    // Compared before the writing, so the word past the limit is counted but not written.
    if (++counts_.words > kMaxWords) return false;
    if (files_) {
      writeWord(*files_, 1, result.word);
    } else {
      // Only the words go to this output. The summary of a dry run goes through say() instead, so
      // the words can be piped on by themselves.
      context_.out << inCharset(wordInCapitals(result.word), charsetFor(context_.style)) << "\n";
    }
    return true;
  }

  void report(const std::string& line) {
    if (++reported_ <= kMaxShownLines) {
      sayAt(line);
    } else if (reported_ == kMaxShownLines + 1) {
      say("more lines refused or left out than are shown; the summary counts them");
    }
  }

  const ImportRequest& request_;
  TeacherContext& context_;
  OutputStyle::Glyphs glyphs_;
  ImportCounts counts_;
  std::size_t reported_ = 0;
  FileStore* files_ = nullptr;
  // Set only for an unmarked word; firstItem_ is filled only while this one is.
  std::optional<HeldLine> held_;
  std::optional<HeldLine> firstItem_;  // the block's first item after held_
  TextComposer composer_;
  std::unique_ptr<DocumentReader> reader_;
  // Tells "not asked for yet" from "asked for, and there is none", which a null reader_ alone
  // cannot.
  bool readerTried_ = false;
  std::string readerProblem_;
  std::string notText_;
};

// Runs after run() has returned, so it uses only what the Importer and the request hold. Written
// and Shown return success; the other outcomes leave the switch and share the failure status.
int reportOutcome(Outcome outcome, Importer& importer, const ImportRequest& request,
                  TeacherContext& context) {
  const std::string fileName = inCharset(request.list.fileName, charsetFor(context.style));
  const ImportCounts& counts = importer.counts();
  const std::string& path = request.shownPath;
  switch (outcome) {
    case Outcome::Written:
      // The result line goes to the normal output, for example "ANIMALS.FIL: 12 words (1 heading
      // left out)"; the other outcomes are told through say().
      context.out << fileName << ": " << plural(counts.words, "word", "words") << counts.changes()
                  << "\n";
      return kTeacherOk;
    case Outcome::Shown:
      importer.say(fileName + " would have " + plural(counts.words, "word", "words") +
                   counts.changes() + "; nothing written (--dry-run)");
      return kTeacherOk;
    case Outcome::Taken: importer.say(fileName + " already exists (--replace replaces it)"); break;
    case Outcome::NoWords: importer.say("no words in " + path + ", no list made"); break;
    case Outcome::Strict:
      importer.say("nothing imported, " + plural(counts.refused, "line", "lines") +
                   " refused (--strict)");
      break;
    case Outcome::NotText: importer.say(importer.notText()); break;
    case Outcome::TooManyWords:
      importer.say(path + " has more than " + std::to_string(kMaxWords) +
                   " words, more than a list is made of; nothing imported");
      break;
  }
  return kTeacherFailed;
}

// Reads and writes with the signals held back, so an interruption removes
// the unfinished list before the program ends by it.
int importText(int fd, const ImportRequest& request, TeacherContext& context) {
  // Made before the Importer and outside the try block, since endBy() is needed after the store
  // has been destroyed.
  InterruptWatch watch;
  Importer importer(request, context);
  std::optional<int> interrupted;
  try {
    const Outcome outcome = importer.run(fd, watch);
    return reportOutcome(outcome, importer, request, context);
  } catch (const Interrupted& signal) {
    // Only noted here; the program ends by the signal after the try block, and no message is
    // printed for it.
    interrupted = signal.signal;
  } catch (const ReadFailure& failure) {
    importer.say("cannot read " + request.shownPath + ": " + std::strerror(failure.errnoValue));
  } catch (const TooMuchText&) {
    // The limit is shown in MiB: 67108864 bytes divided by 1048576 gives 64.
    importer.say(request.shownPath + " goes on past " +
                 std::to_string(kMaxTextBytes / (1024ULL * 1024)) +
                 " MiB, more than a list is made from; nothing imported");
  } catch (const Failure& failure) {
    // Trouble with reading has its own exception types above, so a Failure is put down to the list
    // file.
    importer.say("cannot write " + inCharset(request.list.fileName, charsetFor(context.style)) +
                 ": " + std::string(errorName(failure.code)));
  }
  // The file store is gone by now, and with it the temporary file.
  if (interrupted) {
    // A process ended by a signal does not flush its streams, so what was already reported is
    // pushed out first.
    context.out.flush();
    context.err.flush();
    watch.endBy(*interrupted);
  }
  return kTeacherFailed;
}

}  // namespace

int runImport(std::span<const std::string_view> args, TeacherContext& context) {
  const CommandLine line(args, kOptions);
  // Asked before the problems of the command line, so --help is answered even when the operands
  // are missing.
  if (line.has("--help")) {
    context.out << kImportHelp;
    return kTeacherOk;
  }
  const OutputStyle::Glyphs glyphs = context.style.glyphs;
  if (!line.problem().empty() || line.operands().size() != 2) {
    diagnostic(context, "import") << diagnosticText(line.problem().empty()
                                                        ? "needs a TEXTFILE and a NAME"
                                                        : line.problem(),
                                                    glyphs)
                                  << " (klovix import --help)\n";
    return kTeacherUsage;
  }
  ImportRequest request;
  request.textPath = line.operands()[0];
  // Messages need a name for standard input, as "-" would say little in front of a line number.
  request.shownPath = request.textPath == "-" ? "(standard input)" : std::string(request.textPath);
  std::string problem;
  const std::optional<NameArgument> list =
      nameArgument(line.operands()[1], FileKind::WordList, problem);
  if (!list) {
    diagnostic(context, "import") << diagnosticText(line.operands()[1], glyphs)
                                  << " is not a list name: " << diagnosticText(problem, glyphs)
                                  << "\n";
    return kTeacherUsage;
  }
  request.list = *list;
  request.rules = line.has("--keep-all") ? DocumentRules::KeepAll : DocumentRules::Apply;
  request.dryRun = line.has("--dry-run");
  request.strict = line.has("--strict");
  request.overwrite = line.has("--replace") ? Overwrite::Yes : Overwrite::No;
  if (const std::optional<std::string_view> name = line.value("--encoding")) {
    const std::optional<TextEncoding> encoding = encodingNamed(*name);
    if (!encoding) {
      diagnostic(context, "import")
          << diagnosticText(*name, glyphs)
          << " is not an encoding the import reads (utf-8, windows-1252, utf-16le, utf-16be, "
             "utf-32le, utf-32be)\n";
      return kTeacherUsage;
    }
    request.encoding = *encoding;
  }

  const bool fromInput = request.textPath == "-";
  // The path is copied into a string because a string_view need not end in the null byte that
  // open() relies on. The file is opened only after the whole command line has passed, so a bad
  // name or encoding gives the usage status whether or not the text exists.
  const int fd =
      fromInput ? 0 : ::open(std::string(request.textPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    diagnostic(context, "import") << "cannot read " << diagnosticText(request.textPath, glyphs)
                                  << ": " << std::strerror(errno) << "\n";
    return kTeacherFailed;
  }
  const int status = importText(fd, request, context);
  // Descriptor 0 was not opened here, so it is left open.
  if (!fromInput) ::close(fd);
  return status;
}

}  // namespace klovix
