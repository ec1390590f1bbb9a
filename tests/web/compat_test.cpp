// The web edition's stand-ins for the C++ library pieces emscripten's own
// library lacks (src/present/web/compat/std_compat.hpp), against what the
// standard library of the desktop build gives. Built by the web build and
// run under node by compat.test.js.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace {

// Failed checks are counted instead of ending the run, so one run reports them all; main turns the
// count into the last line printed and the exit status.
int failures = 0;

void expect(bool ok, const std::string& what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what.c_str());
    ++failures;
  }
}

// Being a template, it passes `value` on in its own type, so float and double arguments each reach
// their own to_chars overload.
template <class T>
void toChars(T value, std::chars_format fmt, int precision, const char* expected) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, fmt, precision);
  // On an error `got` stays empty, which matches none of the expected texts.
  const std::string got(buf, ec == std::errc{} ? end : buf);
  expect(got == expected,
         "to_chars(" + std::to_string(value) + ") gave \"" + got + "\", not \"" + expected + "\"");
}

// `used` is the number of characters the parse should consume. Both it and `expected` are ignored
// for invalid_argument, where the pointer must stay at the start and the value must be left alone.
void fromChars(const char* text, std::errc ec, int used, double expected) {
  // The -1 is a marker: finding it again afterwards shows that from_chars wrote nothing.
  double value = -1;
  const auto result = std::from_chars(text, text + std::strlen(text), value);
  expect(result.ec == ec, std::string("from_chars(\"") + text + "\") error");
  if (ec == std::errc::invalid_argument) {
    expect(result.ptr == text && value == -1, std::string("from_chars(\"") + text + "\") moved");
    return;
  }
  expect(result.ptr - text == used, std::string("from_chars(\"") + text + "\") used " +
                                        std::to_string(result.ptr - text) + " characters");
  // Infinity minus infinity is NaN, which fails any tolerance, so infinities are compared
  // directly.
  const bool same = std::isinf(expected) ? value == expected : std::fabs(value - expected) < 1e-12;
  expect(same, std::string("from_chars(\"") + text + "\") gave " + std::to_string(value));
}

}  // namespace

int main() {
  using std::chars_format;
  toChars(0.1f, chars_format::general, 7, "0.1");
  toChars(1234567.0f, chars_format::general, 7, "1234567");
  // The exponent 7 is not below the precision 7, so general switches to scientific form, with
  // seven digits kept; 1234567 above has exponent 6 and stays plain.
  toChars(12345678.0f, chars_format::general, 7, "1.234568e+07");
  toChars(0.000012345f, chars_format::general, 7, "1.2345e-05");
  // 2.5 lies exactly between two integers and goes to the even one, 2; by the same rule 99.5
  // becomes 100, gaining a digit.
  toChars(2.5, chars_format::fixed, 0, "2");
  toChars(99.5, chars_format::fixed, 0, "100");
  toChars(100.0f, chars_format::fixed, 0, "100");
  char tiny[3];
  expect(std::to_chars(tiny, tiny + sizeof tiny, 12345.0, chars_format::fixed, 0).ec ==
             std::errc::value_too_large,
         "to_chars into too small a buffer");

  const std::errc ok{};
  fromChars("12.5", ok, 4, 12.5);
  fromChars("-3e2x", ok, 4, -300);
  fromChars(".5", ok, 2, 0.5);
  fromChars("7.", ok, 2, 7);
  // An exponent without digits is not part of the number, so only the 1 is consumed.
  fromChars("1e", ok, 1, 1);
  fromChars("1E+2", ok, 4, 100);
  fromChars("inf", ok, 3, HUGE_VAL);
  // Out of range still consumes all five characters, but the value keeps its -1 marker.
  fromChars("1e400", std::errc::result_out_of_range, 5, -1);
  // from_chars accepts neither a leading plus nor leading white space.
  fromChars("+1", std::errc::invalid_argument, 0, 0);
  fromChars(" 1", std::errc::invalid_argument, 0, 0);
  fromChars(".", std::errc::invalid_argument, 0, 0);
  fromChars("", std::errc::invalid_argument, 0, 0);
  float f = 0;
  const char* half = "0.5";
  expect(std::from_chars(half, half + 3, f).ec == ok && f == 0.5f, "from_chars of a float");

  // The whole-file lock the report's append takes.
  const int fd = ::open("/tmp/lock-test", O_RDWR | O_CREAT, 0666);
  // The zeroed start and length matter: a length of 0 reaches to the end of the file however far
  // it grows, and F_OFD_SETLK requires l_pid to be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  expect(fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0, "a whole-file lock");
  lock.l_type = F_UNLCK;
  expect(::fcntl(fd, F_OFD_SETLK, &lock) == 0, "unlocking it");
  ::close(fd);

  // A rename that must not replace a file.
  const int a = ::open("/tmp/rename-a", O_WRONLY | O_CREAT, 0666);
  const int b = ::open("/tmp/rename-b", O_WRONLY | O_CREAT, 0666);
  ::close(a);
  ::close(b);
  // errno is looked at only after the call has returned -1, since a success need not set it.
  expect(
      ::renameat2(AT_FDCWD, "/tmp/rename-a", AT_FDCWD, "/tmp/rename-b", RENAME_NOREPLACE) == -1 &&
          errno == EEXIST,
      "a rename onto an existing file is refused");
  // The refused rename left rename-a in place, so it can be moved now; both the new and the old
  // name are checked.
  expect(::renameat2(AT_FDCWD, "/tmp/rename-a", AT_FDCWD, "/tmp/rename-c", RENAME_NOREPLACE) == 0 &&
             ::access("/tmp/rename-c", F_OK) == 0 && ::access("/tmp/rename-a", F_OK) != 0,
         "a rename to a new name");

  std::printf("%s\n", failures == 0 ? "ok" : "failed");
  return failures == 0 ? 0 : 1;
}
