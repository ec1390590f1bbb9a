// The web edition's teacher view: the desktop's teacher commands, run on the
// browser's class files, their output given to the page.
#include "web_teacher_view.hpp"

#include <emscripten.h>
#include <unistd.h>

#include <array>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "classfiles/class_directory.hpp"
#include "classfiles/class_settings.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "teacher/cli/output_style.hpp"
#include "teacher/cli/teacher_context.hpp"
#include "teacher/renderers/missed_words_output.hpp"
#include "teacher/renderers/svg_chart.hpp"
#include "teacher/rows/missed_words.hpp"
#include "teacher/teacher_command.hpp"

// clang-format off
EM_JS(void, klovix_teacher_view, (const char* html, const char* csv, const char* problems,
                                  const char* students), {
  klovixPage.teacherView(UTF8ToString(html), UTF8ToString(csv), UTF8ToString(problems),
                         UTF8ToString(students));
});
EM_JS(void, klovix_practice_made, (int status, const char* line), {
  klovixPage.practiceMade(status, UTF8ToString(line));
});
// clang-format on

namespace klovix {
namespace {

using Command = int (*)(std::span<const std::string_view>, TeacherContext&);

// Runs one teacher command on `directory`; its standard output, and its
// standard error added to `problems`.
std::string runCommand(Command command, const char* directory,
                       std::span<const std::string_view> args, std::string& problems, int& status) {
  std::ostringstream out;
  std::ostringstream err;
  TeacherContext context{
      .directory = directory,
      .out = out,
      .err = err,
      .style = {.glyphs = OutputStyle::Glyphs::Unicode},
      .makePrinter = nullptr,
      .printerProblem = std::string("a browser prints from the page"),
      .openOnDesktop = nullptr,
  };
  status = command(args, context);
  problems += err.str();
  return out.str();
}

// The students whose missed words are kept, by the names of their reports.
std::vector<StudentWords> loggedStudents(const char* directory) {
  std::vector<StudentWords> students;
  try {
    FileStore files(directory);
    for (const std::string& name : classFiles(directory, FileKind::Report)) {
      StudentWords words =
          readStudentWords(files, name.substr(0, name.rfind('.')), kDefaultWordTests);
      if (words.hasLog) students.push_back(std::move(words));
    }
  } catch (const Failure&) {
    // The overview has said why the reports cannot be listed.
  }
  return students;
}

// Puts each student's words to practise under that student's chart on the
// class page, as a subsection; a student the page has no section for gets
// one of its own at the end.
std::string withWordsToPractise(std::string page, const std::vector<StudentWords>& students) {
  constexpr std::string_view kHeading = "<h2>Words to practise</h2>\n";
  for (const StudentWords& words : students) {
    std::string section = practiseSection(words, words.tests);
    const std::string name = markupEscaped(utf8FromConsole(words.student));
    const std::string heading = "<h2>" + name + "</h2>\n";
    const std::size_t at = page.find("<section class=\"student\"");
    const std::size_t own = at == std::string::npos ? at : page.find(heading, at);
    const std::size_t end = own == std::string::npos ? own : page.find("</section>", own);
    if (end != std::string::npos) {
      if (section.starts_with(kHeading))
        section.replace(0, kHeading.size(), "<h3>Words to practise</h3>\n");
      page.insert(end, section);
      continue;
    }
    if (section.starts_with(kHeading))
      section.replace(0, kHeading.size(), "<h2>Words to practise: " + name + "</h2>\n");
    const std::size_t tail = page.rfind("</body>");
    page.insert(tail == std::string::npos ? page.size() : tail, section);
  }
  return page;
}

// The report's base name in the class for a name the page shows (UTF-8),
// or the name as given when no report is called that.
std::string studentNamed(const char* directory, const std::string& shown) {
  try {
    for (const std::string& name : classFiles(directory, FileKind::Report)) {
      const std::string base = name.substr(0, name.rfind('.'));
      if (utf8FromConsole(base) == shown) return base;
    }
  } catch (const Failure&) {
    // The practice command says why.
  }
  return shown;
}

}  // namespace

int showTeacherView(const char* directory) {
  // A class with no reports yet: the page says so in its own words, rather
  // than showing an empty table and the command line's diagnostic.
  if (classFiles(directory, FileKind::Report).empty()) {
    klovix_teacher_view("", "", "", "");
    return kTeacherOk;
  }
  std::string problems;
  int status = 0;
  int csvStatus = 0;
  const std::array<std::string_view, 2> page = {"--html", "-"};
  const std::array<std::string_view, 1> table = {"--csv"};
  // The overview alone of the teacher's reading commands: the others need
  // what a browser has not.
  std::string html = runCommand(runClassOverview, directory, page, problems, status);
  const std::string csv = runCommand(runClassOverview, directory, table, problems, csvStatus);
  const std::vector<StudentWords> students = loggedStudents(directory);
  std::string names;
  for (const StudentWords& words : students) names += utf8FromConsole(words.student) + "\n";
  if (status == kTeacherOk) html = withWordsToPractise(std::move(html), students);
  klovix_teacher_view(html.c_str(), csv.c_str(), problems.c_str(), names.c_str());
  return status;
}

}  // namespace klovix

// The teacher view's practice list: `klovix practice STUDENT LIST --tests N`
// on the class, with --replace once the teacher has said so. Tells the page
// the status (3: the list exists and was left alone) and the one line.
extern "C" EMSCRIPTEN_KEEPALIVE void klovix_make_practice(const char* student, const char* list,
                                                          int tests, int replace) {
  using namespace klovix;
  const std::string listName(list);
  for (const char c : listName) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      klovix_practice_made(kTeacherUsage, (listName + " is not a list name: letters, digits and "
                                                      "signs of the US keyboard only")
                                              .c_str());
      return;
    }
  }
  const std::string name = studentNamed(kWebClassDirectory, student);
  const std::string count = std::to_string(tests);
  std::vector<std::string_view> args = {"--tests", count, name, listName};
  if (replace != 0) args.emplace_back("--replace");
  std::string problems;
  int status = 0;
  std::string line = runCommand(runPractice, kWebClassDirectory, args, problems, status);
  if (status != kTeacherOk) line = problems;
  if (status == kTeacherFailed && replace == 0 && line.find(" already exists") != std::string::npos)
    status = 3;
  // The reason is the last line; a note on the log may come before it.
  while (line.ends_with('\n')) line.pop_back();
  if (const std::size_t start = line.rfind('\n'); start != std::string::npos)
    line.erase(0, start + 1);
  constexpr std::string_view kPrefix = "klovix practice: ";
  if (line.starts_with(kPrefix)) line.erase(0, kPrefix.size());
  klovix_practice_made(status, line.c_str());
}

// The class's roster and this week's list, set from the teacher view by the
// desktop's own `klovix roster` and `klovix assign`. Each answer goes to the
// page as the command's status and what it said, its standard output and
// standard error in the order it wrote them, as a terminal shows both.
// clang-format off
EM_JS(void, klovix_class_answer, (int status, const char* text), {
  KlovixTeacherClass.answered(status, UTF8ToString(text));
});
// clang-format on

namespace klovix {
namespace {

// Runs one teacher command on the page's class; what it wrote to either
// stream goes to `said`. A failure of the store that the command leaves to
// its caller ends it as the command line's would, never the program.
int runSaying(Command command, std::span<const std::string_view> args, std::string& said) {
  std::ostringstream both;
  TeacherContext context{
      .directory = kWebClassDirectory,
      .out = both,
      .err = both,
      .style = {.glyphs = OutputStyle::Glyphs::Unicode},
      .makePrinter = nullptr,
      .printerProblem = std::string("a browser prints from the page"),
      .openOnDesktop = nullptr,
  };
  int status = kTeacherFailed;
  try {
    status = command(args, context);
  } catch (const Failure& failure) {
    both << "klovix: " << errorName(failure.code) << "\n";
  }
  said = both.str();
  return status;
}

// A class with a teacher's word is changed only where the word can be
// checked, and this edition cannot check it; true after telling the page.
bool closedByTeacherWord() {
  try {
    FileStore files(kWebClassDirectory);
    if (readClassSettings(files).teacherWord.empty()) return false;
  } catch (const Failure&) {
    return false;
  }
  klovix_class_answer(kTeacherFailed, "The teacher's word cannot be checked here\n");
  return true;
}

}  // namespace
}  // namespace klovix

// The class's word lists, for the choice of this week's list: the assigned
// list's name on the first line (empty when none is), "word" on the second
// when a teacher's word is set (else nothing), then each list's name without
// .FIL, one a line.
extern "C" EMSCRIPTEN_KEEPALIVE void klovix_class_lists() {
  using namespace klovix;
  std::string text;
  int status = kTeacherOk;
  try {
    FileStore files(kWebClassDirectory);
    const ClassSettings settings = readClassSettings(files);
    const std::string& assigned = settings.assignedList;
    text = utf8FromConsole(assigned.substr(0, assigned.rfind('.'))) + "\n";
    text += settings.teacherWord.empty() ? "\n" : "word\n";
    for (const std::string& name : classFiles(kWebClassDirectory, FileKind::WordList))
      text += utf8FromConsole(name.substr(0, name.rfind('.'))) + "\n";
  } catch (const Failure& failure) {
    status = kTeacherFailed;
    text = std::string(errorName(failure.code));
  }
  klovix_class_answer(status, text.c_str());
}

// `klovix roster [--dry-run] NAME` with the class list the page has put at
// `folder`/NAME, a folder outside the class so that the list is no class
// file. The command runs from that folder so that its lines name the file
// as the teacher chose it.
extern "C" EMSCRIPTEN_KEEPALIVE void klovix_class_roster(const char* folder, const char* name,
                                                         int dryRun) {
  using namespace klovix;
  if (closedByTeacherWord()) return;
  std::string said;
  int status = kTeacherFailed;
  std::array<char, 4096> was{};
  if (::getcwd(was.data(), was.size()) == nullptr || ::chdir(folder) != 0) {
    klovix_class_answer(status, "klovix roster: the class list could not be read\n");
    return;
  }
  // A name that begins with a dash would be an option, or standard input.
  const std::string operand = name[0] == '-' ? std::string("./") + name : std::string(name);
  std::vector<std::string_view> args;
  if (dryRun != 0) args.emplace_back("--dry-run");
  args.emplace_back(operand);
  status = runSaying(runRoster, args, said);
  if (::chdir(was.data()) != 0) status = kTeacherFailed;
  klovix_class_answer(status, said.c_str());
}

// `klovix assign LIST`, or `klovix assign --none` for an empty `list`.
extern "C" EMSCRIPTEN_KEEPALIVE void klovix_class_assign(const char* list) {
  using namespace klovix;
  if (closedByTeacherWord()) return;
  const std::string_view given(list);
  const std::array<std::string_view, 1> args = {given.empty() ? "--none" : given};
  std::string said;
  const int status = runSaying(runAssign, args, said);
  klovix_class_answer(status, said.c_str());
}

// Who has taken this week's list and who has not, in the words of
// `klovix class` (the part of its table's text after the table); empty when
// no list is assigned or the class has no reports.
extern "C" EMSCRIPTEN_KEEPALIVE void klovix_class_takers() {
  using namespace klovix;
  std::string said;
  const int status = runSaying(runClassOverview, {}, said);
  std::string takers;
  constexpr std::string_view kHead = "This week's list ";
  std::size_t at = said.starts_with(kHead) ? 0 : said.find("\n" + std::string(kHead));
  if (status == kTeacherOk && at != std::string::npos) {
    if (said[at] == '\n') ++at;
    const std::size_t end = said.find("\n\n", at);
    takers = said.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
  klovix_class_answer(status, takers.c_str());
}
