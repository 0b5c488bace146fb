// SPDX-License-Identifier: GPL-3.0-or-later

// pellamar-convert: the whole job from set text to set file, without a
// window: what the desktop program writes when the user changes nothing in
// the editor, byte for byte for every UTF-8 text. The converter keeps every
// byte as it comes, while the window decodes the clipboard as UTF-8 and
// shows an invalid sequence as U+FFFD, so for other 8-bit text (a Windows
// code page) only the converter keeps the bytes.

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "setconv/errors.h"
#include "setconv/set_convert.h"
#include "setconv/set_file.h"
#include "setconv/set_text.h"

namespace {

constexpr char kProgram[] = "pellamar-convert";
constexpr int kFailed = 1;
constexpr int kUsageError = 2;
// Fixed buffers keep the converter at the speed of tr: fresh pages are dear.
constexpr std::size_t kChunkSize = std::size_t{256} * 1024;
constexpr std::size_t kMarkerSize = 12;

constexpr char kUsage[] =
    "Usage: pellamar-convert [-o FILE] [INPUT]\n"
    "Turns an EA set text (fields separated by ';', beginning with\n"
    "main_setting) into a set file: one field per line, CR LF line ends,\n"
    "blank lines left out, as the desktop program Pellamar writes it.\n"
    "\n"
    "Reads INPUT, or standard input when INPUT is - or not given, and writes\n"
    "the set file to FILE, or to standard output when FILE is - or not given.\n"
    "\n"
    "  -o, --output=FILE  write the set file to FILE; an existing FILE is\n"
    "                     replaced only once the new one is complete\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Exit status: 0 on success; 1 when the input is no EA set, or reading or\n"
    "writing fails; 2 on a usage error.\n";

struct Options {
  std::string input = "-";
  std::optional<std::string> output;
};

// A failure to report against a file name.
struct Failure {
  std::string name;
  std::string text;
};

std::string NameOf(const std::string& input) { return input == "-" ? "standard input" : input; }

// A file name as a message shows it: a control byte in it (a line break
// that would forge a second message line, an escape sequence) and the
// backslash are written as C escapes.
std::string Printable(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        shown += "\\\\";
        break;
      case '\n':
        shown += "\\n";
        break;
      case '\r':
        shown += "\\r";
        break;
      case '\t':
        shown += "\\t";
        break;
      default:
        if (byte < 32 || byte == 127) {
          shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
        } else {
          shown += c;
        }
    }
  }
  return shown;
}

// The error's text as the error box shows it, with the system's own words
// after a bare "I/O error N", which tells a user little.
std::string ErrorText(const setconv::Error& error) {
  const std::string text = error.what();
  const auto* inOut = dynamic_cast<const setconv::InOutError*>(&error);
  if (inOut == nullptr || inOut->errnoValue() == 0 || !text.starts_with("I/O error ")) {
    return setconv::ErrorBoxText(text);
  }
  return text + " (" + std::strerror(inOut->errnoValue()) + ").";
}

class Input {
 public:
  explicit Input(const std::string& name) : name_(NameOf(name)) {
    if (name == "-") return;
    fd_ = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw Failure{name_, ErrorText(setconv::ReadErrorFromErrno(errno))};
    owned_ = true;
  }
  ~Input() {
    if (owned_) close(fd_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  const std::string& name() const { return name_; }

  // Up to size bytes; none at the end of the input.
  std::string_view Read(char* buffer, std::size_t size) {
    for (;;) {
      const ssize_t got = read(fd_, buffer, size);
      if (got >= 0) return std::string_view(buffer, static_cast<std::size_t>(got));
      if (errno != EINTR) throw Failure{name_, ErrorText(setconv::InOutErrorFromErrno(errno))};
    }
  }

  // Reads until at least size bytes are in or the input ends.
  std::string_view ReadAtLeast(char* buffer, std::size_t capacity, std::size_t size) {
    std::size_t have = 0;
    while (have < size) {
      const std::string_view more = Read(buffer + have, capacity - have);
      if (more.empty()) break;
      have += more.size();
    }
    return std::string_view(buffer, have);
  }

 private:
  std::string name_;
  int fd_ = STDIN_FILENO;
  bool owned_ = false;
};

template <class Out>
void ConvertStream(Input& input, std::string_view head, char* buffer, Out& out) {
  setconv::SetTextConverter<Out> converter(out);
  for (std::string_view chunk = head; !chunk.empty(); chunk = input.Read(buffer, kChunkSize)) {
    converter.Feed(chunk);
  }
  converter.Finish();
}

// The input may be the output too: the target changes only at Commit, once
// the input has been read to its end.
void WriteSetFile(Input& input, std::string_view head, char* buffer, const std::string& name) {
  try {
    setconv::SetFileWriter file(name);
    ConvertStream(input, head, buffer, file);
    file.Commit();
  } catch (const setconv::Error& error) {
    throw Failure{name, ErrorText(error)};
  }
}

void WriteStandardOutput(Input& input, std::string_view head, char* buffer) {
  try {
    setconv::FdOutput out(STDOUT_FILENO);
    ConvertStream(input, head, buffer, out);
    out.Flush();
  } catch (const setconv::Error& error) {
    throw Failure{"standard output", ErrorText(error)};
  }
}

int Convert(const Options& options) {
  Input input(options.input);
  const auto buffer = std::make_unique<char[]>(kChunkSize);
  const std::string_view head = input.ReadAtLeast(buffer.get(), kChunkSize, kMarkerSize);
  if (!setconv::IsSetText(head)) {
    std::fprintf(stderr, "%s: %s: not an EA set: it does not begin with \"main_setting\"\n",
                 kProgram, Printable(input.name()).c_str());
    return kFailed;
  }
  if (options.output && *options.output != "-") {
    WriteSetFile(input, head, buffer.get(), *options.output);
  } else {
    WriteStandardOutput(input, head, buffer.get());
  }
  return EXIT_SUCCESS;
}

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, problem.c_str(),
               kProgram);
  return kUsageError;
}

// The options, or the exit status when the run ends here.
std::optional<Options> ParseOptions(int argc, char* argv[], int& status) {
  static const option kLongOptions[] = {{"output", required_argument, nullptr, 'o'},
                                        {"help", no_argument, nullptr, 'h'},
                                        {"version", no_argument, nullptr, 'V'},
                                        {nullptr, 0, nullptr, 0}};
  Options options;
  opterr = 0;  // our own messages, in our own words
  for (int option; (option = getopt_long(argc, argv, ":o:hV", kLongOptions, nullptr)) != -1;) {
    switch (option) {
      case 'o':
        options.output = optarg;
        break;
      case 'h':
        std::fputs(kUsage, stdout);
        status = EXIT_SUCCESS;
        return std::nullopt;
      case 'V':
        std::printf("%s %s\n", kProgram, PELLAMAR_VERSION);
        status = EXIT_SUCCESS;
        return std::nullopt;
      case ':':
        status = UsageError("option '" + Printable(argv[optind - 1]) + "' needs a file name");
        return std::nullopt;
      default: {
        const std::string named =
            Printable(optopt != 0 ? std::string{'-', static_cast<char>(optopt)} : argv[optind - 1]);
        status = UsageError("unknown option '" + named + "'");
        return std::nullopt;
      }
    }
  }
  if (argc - optind > 1) {
    status = UsageError("only one INPUT may be given");
    return std::nullopt;
  }
  if (optind < argc) options.input = argv[optind];
  return options;
}

}  // namespace

int main(int argc, char* argv[]) {
  int status = EXIT_SUCCESS;
  const std::optional<Options> options = ParseOptions(argc, argv, status);
  if (!options) return status;
  try {
    return Convert(*options);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, Printable(failure.name).c_str(),
                 failure.text.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
  }
  return kFailed;
}
