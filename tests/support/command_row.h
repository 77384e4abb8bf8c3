// The row of an end-to-end table: what every command's rows hold (the
// image, the command line, the exact standard output, standard error and
// status, the folder made ready first, how the streams are joined, what
// comes through a pipe), with setters that build a row in one expression.
// A suite's own row type derives from CommandRow<ItsRow> and adds what only
// its command has, with setters of its own through Set. A wrong command
// line's standard error is WrongLine's.
#ifndef D88PICK_TESTS_SUPPORT_COMMAND_ROW_H
#define D88PICK_TESTS_SUPPORT_COMMAND_ROW_H

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "builder/d88_builder.h"
#include "support/run_command.h"

template <typename Row>
struct CommandRow {
  std::string what;
  std::function<Bytes()> image;   // written as ../image.d88; none when empty
  std::vector<std::string> args;  // the command line
  std::string out;                // standard output, exactly
  std::string err;                // standard error, exactly
  int status = 0;
  std::function<void(const std::filesystem::path&)> prepare;  // runs in the folder first
  Streams streams = Streams::kSeparate;
  std::string pipeFrom;     // standard input: this file through a pipe
  bool nativeOnly = false;  // needs what only the native build has (pipes, FIFOs)

  Row& Image(std::function<Bytes()> value) { return Set(image, std::move(value)); }
  Row& Args(std::vector<std::string> value) { return Set(args, std::move(value)); }
  Row& Out(std::string value) { return Set(out, std::move(value)); }
  Row& Err(std::string value) { return Set(err, std::move(value)); }
  Row& Status(int value) { return Set(status, value); }
  Row& Prepare(std::function<void(const std::filesystem::path&)> value) {
    return Set(prepare, std::move(value));
  }
  Row& With(Streams value) { return Set(streams, value); }
  Row& PipeFrom(std::string value) { return Set(pipeFrom, std::move(value)); }
  Row& NativeOnly() { return Set(nativeOnly, true); }

 protected:
  template <typename Field, typename Value>
  Row& Set(Field& field, Value value) {
    field = std::move(value);
    return static_cast<Row&>(*this);
  }
};

// The standard error of a wrong command line of d88info, d88put or d88diff:
// the command's name and the reason on one line, then its usage lines.
inline std::string WrongLine(const std::string& command, const std::string& reason,
                             const std::string& usage) {
  return command + ": " + reason + "\n" + usage;
}

// A row of type Row named what, with the row type's own defaults.
template <typename Row>
Row NamedRow(std::string what) {
  Row row;
  row.what = std::move(what);
  return row;
}

#endif  // D88PICK_TESTS_SUPPORT_COMMAND_ROW_H
