// vamo-cli data tools: build, export, dump, check, generate.
#include "cli/data_commands.h"

#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "base/file_bytes.h"
#include "base/utf8_path.h"
#include "cli/command_messages.h"
#include "cli/commands.h"
#include "cli/data_files.h"
#include "cli/data_sources.h"
#include "format/bitmap_writer.h"
#include "format/language_writer.h"
#include "format/stress_data.h"

namespace vamo::cli {

namespace {

// A source is small; anything far beyond the largest one is not a source.
constexpr size_t kMaxSourceBytes = 64u << 20;

// -o at a FIFO waits for its reader, as cat does.
constexpr WriteOptions kOutputOptions{.waitForReader = true};

// Says on err why a write failed, with the path before it; callers turn false into kExitRefused.
bool writeOutput(const std::filesystem::path& output, const std::vector<uint8_t>& bytes,
                 std::ostream& err) {
  std::string problem;
  if (writeFileAtomically(output, bytes, &problem, kOutputOptions)) return true;
  err << utf8FromPath(output) << ": " << problem << "\n";
  return false;
}

// An output stream into an AtomicFileWriter, a buffer at a time.
class AtomicFileBuffer final : public std::streambuf {
 public:
  // Keeps a reference, so the writer must outlive this buffer. The put area spans the whole array,
  // and overflow is called once it is full.
  explicit AtomicFileBuffer(AtomicFileWriter& file) : file_(file) {
    setp(buffer_, buffer_ + kSize);
  }

 protected:
  // Empties the full buffer and then puts c into its first place. An eof for c asks for the
  // emptying alone; not_eof turns it into another value, because returning eof would mean failure.
  int_type overflow(int_type c) override {
    if (!flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  // Reached through the stream's flush(). The -1 sets the stream's bad bit, which dumpFileTo tests
  // before it commits.
  int sync() override { return flush() ? 0 : -1; }

 private:
  bool flush() {
    const auto size = static_cast<size_t>(pptr() - pbase());
    const bool ok = file_.write(reinterpret_cast<const uint8_t*>(pbase()), size);
    // The put area is reset even after a failed write. The bytes are then gone, but later output
    // can't run past the array, and the result tells the caller of the failure.
    setp(buffer_, buffer_ + kSize);
    return ok;
  }

  // 65536 bytes, held inside the object; dumpFileTo therefore makes it on the heap.
  static constexpr size_t kSize = 1 << 16;
  AtomicFileWriter& file_;
  char buffer_[kSize];
};

std::vector<uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

// Writes through the same writeJson that takes a stream, collecting the whole text in memory
// first.
std::vector<uint8_t> jsonBytes(const Json& json) {
  std::ostringstream out;
  writeJson(out, json);
  return bytesOf(out.str());
}

// The bytes of the data file a source describes, or the problem with the source.
std::optional<std::string> encodeSource(SourceKind kind, std::string_view text,
                                        std::vector<uint8_t>& bytes,
                                        NameKeyFunction sortBy = nullptr) {
  // Sorting works on the UTF-16 units, so the text is converted, sorted and only then encoded.
  // Without a key function the source goes the direct way below and keeps its order.
  if (kind == SourceKind::Language && sortBy) {
    std::u16string units;
    if (auto problem = languageSourceText(text, units)) return problem;
    if (auto problem = sortProgramNames(units, sortBy)) return problem;
    bytes = encodeUtf16File(units);
    return std::nullopt;
  }
  if (kind == SourceKind::Language) return encodeLanguageSource(text, bytes);
  if (kind == SourceKind::Flag) {
    FlagPicture flag;
    if (auto problem = flagFromText(text, flag)) return problem;
    bytes = encodeBitmap24(flag.width, flag.height, flag.pixels);
    return std::nullopt;
  }
  // The last argument turns exceptions off: a syntax error gives a discarded value, which becomes
  // a problem like the others.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) return std::string("not JSON");
  if (kind == SourceKind::Library) {
    LibrarySource source;
    if (auto problem = librarySourceFromJson(json, source)) return problem;
    bytes = encodeProgramLibrary(source);
  } else if (kind == SourceKind::Protocols) {
    ProtocolSource source;
    if (auto problem = protocolSourceFromJson(json, source)) return problem;
    bytes = encodeProtocolFile(source);
  } else {
    // What is left here is the sound, so a new SourceKind needs its own branch above or its source
    // would be read as a tone.
    ToneSpec tone;
    if (auto problem = toneFromJson(json, tone)) return problem;
    bytes = encodeWave16(tone.sampleRate, toneSamples(tone));
  }
  return std::nullopt;
}

}  // namespace

// The --sort arguments are examined before a file is opened and give kExitBadInput. Failures with
// the source or the output give kExitRefused.
int buildFile(SourceKind kind, const std::filesystem::path& source,
              const std::filesystem::path& output, std::ostream& err, bool sortNames) {
  NameKeyFunction sortBy = nullptr;
  if (sortNames) {
    // The output's name decides and the source's is the fallback: Deu.txt built from names.txt
    // sorts as Deu, and new.txt built from Eng.txt sorts as Eng.
    sortBy = nameKeyFunction(utf8FromPath(output.stem()));
    if (!sortBy) sortBy = nameKeyFunction(utf8FromPath(source.stem()));
    if (kind != SourceKind::Language || !sortBy) {
      err << utf8FromPath(output)
          << ": --sort sorts a language file named for a language whose order is known (Eng.txt, "
             "Deu.txt, Rus.txt)\n";
      return kExitBadInput;
    }
  }
  // One byte more than allowed is asked for. A source that is too large then shows by its size of
  // 67108865 bytes, without being read to its end.
  const auto text = readFileBytes(source, kMaxSourceBytes + 1);
  if (!text) {
    err << utf8FromPath(source) << ": can't be opened\n";
    return kExitRefused;
  }
  if (text->size() > kMaxSourceBytes) {
    err << utf8FromPath(source) << ": larger than any source (" << (kMaxSourceBytes >> 20)
        << " MiB)\n";
    return kExitRefused;
  }
  std::vector<uint8_t> bytes;
  if (auto problem = encodeSource(
          kind, std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), bytes,
          sortBy)) {
    err << utf8FromPath(source) << ": " << *problem << "\n";
    return kExitRefused;
  }
  return writeOutput(output, bytes, err) ? kExitClean : kExitRefused;
}

// The source is built completely in memory and written only when no problem was found, so a
// damaged file leaves the output untouched.
int exportFile(const std::filesystem::path& file, const std::filesystem::path& output,
               std::ostream& err) {
  // The kind is settled before the file is opened, so a wrong kind of file is bad input even when
  // it can't be read.
  const DataFileKind kind = dataFileKind(file);
  if (kind != DataFileKind::Library && kind != DataFileKind::Protocols &&
      kind != DataFileKind::LanguageText) {
    err << utf8FromPath(file) << ": only .mcb, .spb and .txt files have a source to export\n";
    return kExitBadInput;
  }
  const auto bytes = readDataFile(file);
  if (!bytes) {
    err << utf8FromPath(file) << ": can't be opened\n";
    return kExitRefused;
  }
  std::optional<std::string> problem;
  std::vector<uint8_t> source;
  if (kind == DataFileKind::Library) {
    LibrarySource library;
    problem = decodeLibrarySource(*bytes, library);
    if (!problem) source = jsonBytes(libraryJson(library));
  } else if (kind == DataFileKind::Protocols) {
    // parseProtocolFile gives a table and no problem of its own, so damage is asked for first and
    // stops the export.
    problem = protocolDamage(*bytes);
    if (!problem)
      source = jsonBytes(protocolJson(protocolSourceOf(parseProtocolFile(*bytes).table)));
  } else {
    std::string text;
    problem = decodeLanguageSource(*bytes, text);
    // Filled even after a failed decoding; the test below returns before it could be written.
    source = bytesOf(text);
  }
  if (problem) {
    err << utf8FromPath(file) << ": " << *problem << "\n";
    return kExitRefused;
  }
  return writeOutput(output, source, err) ? kExitClean : kExitRefused;
}

int dumpFileTo(const std::filesystem::path& file, const DumpOptions& options,
               const std::filesystem::path& output, std::ostream& err) {
  // The writer, the buffer and the stream each use the one before. Declared in this order, they
  // are destroyed in reverse, so none is left with a dead reference.
  AtomicFileWriter target(output, kOutputOptions);
  auto buffer = std::make_unique<AtomicFileBuffer>(target);
  std::ostream out(buffer.get());
  const int code = dumpFile(file, options, out, err);
  if (code != kExitClean) return code;  // the target stays as it was
  // Hands over what is still in the buffer, which is all of it for a dump under 64 KiB. It must
  // come before commit(), or the file would lack its end.
  out.flush();
  // The stream's state brings up any write that failed during the dump, and commit() is not tried
  // then.
  if (!out || !target.commit()) {
    // The writer may have nothing to say when the stream itself failed, so there is a general text
    // for that case.
    const std::string& why = target.problem();
    err << utf8FromPath(output) << ": " << (why.empty() ? "can't be written" : why) << "\n";
    return kExitRefused;
  }
  return kExitClean;
}

int generateStress(const std::filesystem::path& dir, std::ostream& err) {
  std::error_code ec;
  // Its error isn't looked at; the test below decides. A folder that already exists is accepted,
  // and a file of that name is refused.
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) {
    err << utf8FromPath(dir) << ": can't be made\n";
    return kExitRefused;
  }
  if (auto problem = writeStressData(dir)) {
    err << *problem << "\n";
    return kExitRefused;
  }
  return kExitClean;
}

// Sets up the subcommands; their work is done in callbacks, when the command line is parsed. The
// callbacks keep a reference to exitCode, so that variable must live until the parsing is over.
void registerDataCommands(CLI::App& app, int& exitCode) {
  // Options are --name everywhere; on Windows "/name" would be one too, and a path that begins
  // with a slash would be taken for it.
  app.allow_windows_style_options(false);
  struct Arguments {
    std::string file, source, output, dir, current = "Eng";
    int programCount = 0;
    bool sort = false;
  };
  // The options write into these fields after this function has returned. Each callback holds a
  // copy of the pointer, which keeps them alive as long as the app has the callbacks.
  auto args = std::make_shared<Arguments>();

  // What -o does with a FIFO, said in every command that takes it.
  const std::string kOutputFifo = "; a FIFO with no reader waits until one opens it, as cat does";
  auto* dump = app.add_subcommand(
      "dump",
      "Print what the program reads from a data file, as JSON (.mcb, .spb, .txt, .def, .cff)");
  dump->add_option("FILE", args->file, "the data file")->required();
  dump->add_option("--program-count", args->programCount,
                   ".txt: programs in the library (default: the vamo.mcb beside it, else 550)");
  dump->add_option("--current", args->current, ".def: the current language code (default Eng)");
  dump->add_option(
      "-o,--output", args->output,
      "write the JSON into this file (replaced only once the dump has succeeded)" + kOutputFifo);
  dump->callback([args, dump, &exitCode] {
    DumpOptions options;
    // Copied only when the option was given, so the 0 in Arguments doesn't replace the default in
    // DumpOptions.
    if (dump->count("--program-count") > 0) options.programCount = args->programCount;
    options.currentCode = args->current;
    PrefixedLines err(std::cerr, "vamo-cli dump: ");
    // Whether the option was given decides, not whether its text is empty. Without it the JSON
    // goes straight to standard output.
    exitCode = dump->count("--output") > 0
                   ? dumpFileTo(pathFromUtf8(args->file), options, pathFromUtf8(args->output), err)
                   : dumpFile(pathFromUtf8(args->file), options, std::cout, err);
  });

  auto* build = app.add_subcommand("build", "Turn a readable source into a data file");
  build->require_subcommand(1);
  const std::pair<const char*, SourceKind> kinds[] = {
      {"library", SourceKind::Library}, {"protocols", SourceKind::Protocols},
      {"lang", SourceKind::Language},   {"flag", SourceKind::Flag},
      {"sound", SourceKind::Sound},
  };
  // Matched to kinds by index, so both arrays need the same order and the same length.
  const char* descriptions[] = {
      "program library (.mcb) from JSON", "protocol file (.spb) from JSON",
      "language text file (UTF-16) from UTF-8 text", "flag bitmap (.bmp) from a text picture",
      "signal tone (.wav) from JSON"};
  for (size_t i = 0; i < std::size(kinds); ++i) {
    auto* sub = build->add_subcommand(kinds[i].first, descriptions[i]);
    sub->add_option("SOURCE", args->source, "the readable source")->required();
    sub->add_option("-o,--output", args->output, "the data file to write" + kOutputFifo)
        ->required();
    const SourceKind kind = kinds[i].second;
    // Other kinds don't get the flag, so for them args->sort stays false and buildFile skips its
    // name test.
    if (kind == SourceKind::Language) {
      sub->add_flag("--sort", args->sort,
                    "write section T in the alphabetical order of the language the output is "
                    "named for (Eng, Deu, Rus); without it, the source's order stays");
    }
    // kind and name are captured by value because they and the kinds array are gone when the
    // callback runs.
    sub->callback([args, kind, name = std::string(kinds[i].first), &exitCode] {
      PrefixedLines err(std::cerr, "vamo-cli build " + name + ": ");
      exitCode =
          buildFile(kind, pathFromUtf8(args->source), pathFromUtf8(args->output), err, args->sort);
    });
  }

  auto* exporter = app.add_subcommand(
      "export", "Turn a library, protocol or language file back into its source");
  exporter->add_option("FILE", args->file, "the data file (.mcb, .spb, .txt)")->required();
  exporter->add_option("-o,--output", args->output, "the source to write" + kOutputFifo)
      ->required();
  exporter->callback([args, &exitCode] {
    PrefixedLines err(std::cerr, "vamo-cli export: ");
    exitCode = exportFile(pathFromUtf8(args->file), pathFromUtf8(args->output), err);
  });

  auto* check =
      app.add_subcommand("check", "Check a data folder; exit 0 when clean, 1 with a report");
  check->add_option("DIR", args->dir, "the data folder")->required();
  // Findings go to standard output as the result of the command. Only the message about a path
  // that is no folder goes to standard error, with the prefix.
  check->callback([args, &exitCode] {
    PrefixedLines err(std::cerr, "vamo-cli check: ");
    exitCode = checkDataDir(pathFromUtf8(args->dir), std::cout, err);
  });

  auto* generate = app.add_subcommand("generate", "Write a generated data set");
  // Without a subcommand the parsing fails, since generate has no callback that could do anything
  // by itself.
  generate->require_subcommand(1);
  auto* stress =
      generate->add_subcommand("stress", "the data set at the limits of every data file");
  stress->add_option("DIR", args->dir, "the folder to write it into")->required();
  stress->callback([args, &exitCode] {
    PrefixedLines err(std::cerr, "vamo-cli generate stress: ");
    exitCode = generateStress(pathFromUtf8(args->dir), err);
  });
}

}  // namespace vamo::cli
