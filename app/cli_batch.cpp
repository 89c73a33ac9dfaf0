// Batches: the checks before any work (names, clashes, existing outputs, sizes), then the
// pictures run as processes of this program, a few at a time, with one progress line and a
// summary at the end.
#include "app/cli_batch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>

#include <CLI/CLI.hpp>
#include <sys/stat.h>
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include "app/cli.h"
#include "app/cli_progress.h"
#include "base/file_name.h"
#include "base/simd.h"
#include "base/system_memory.h"
#include "base/task.h"
#include "base/utf8.h"
#include "sim/rng.h"

namespace {

// Below this many working pixels pictures run side by side, SMALL_PICTURE_THREADS each: a
// run spends much of its time where more threads help little (starting, decoding, preparing,
// writing). Above it the steps are bound by memory bandwidth and one run with all threads is
// the faster. On 15 cores, seven runs of `vornix grow` side by side against one after another
// took 3.6 s against 12.3 s at 2.4 megapixels, 9.7 s against 16.7 s at 5.3, and 18.6 s
// against 16.9 s at 16 (`vornix lines` of 16 megapixels: 5.2 s against 4.2 s).
constexpr uint64_t SIDE_BY_SIDE_PIXELS = 8000000;
constexpr int SMALL_PICTURE_THREADS = 2;

enum picture_state {
  PICTURE_WAITING,
  PICTURE_RUNNING,
  PICTURE_DONE,
  PICTURE_SKIPPED,
  PICTURE_FAILED,
  PICTURE_STOPPED
};

struct picture_s {
  std::string input, output;
  uint64_t pixels = 0;  // the work's, for the choice and the time left
  uint64_t memory = 0;  // decoding and the work, for what runs at once
  uint32_t seed = 0;
  picture_state state = PICTURE_WAITING;
  std::string reason;  // why it failed
  int pid = -1;
  FILE* messages = nullptr;  // the run's stderr
  int threads = 0;
  bool had_output = false;  // when its run started, and what the file was then
  struct stat output_before = {};
};

std::string in_quotes(const std::string& path) { return "'" + path + "'"; }

// A mistake on the batch's command line, said as the parser's own are.
int usage(const cli_batch_s& batch, const std::string& message) {
  return cli_fail(message + "\nRun 'vornix " + batch.command + " --help' for more information.", 2);
}

#ifndef _WIN32
// The system's words for an error, in the program's lower-case style.
std::string system_reason(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
  return text;
}
#endif

bool separator(char c) {
#ifdef _WIN32
  if (c == '\\') return true;
#endif
  return c == '/';
}

bool is_folder(const std::string& path) {
  struct stat st;
  return file_stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string joined(const std::string& folder, const std::string& name) {
  return !folder.empty() && separator(folder.back()) ? folder + name : folder + "/" + name;
}

std::string base_name(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && separator(path[end - 1])) end--;
  size_t start = end;
  while (start > 0 && !separator(path[start - 1])) start--;
  return path.substr(start, end - start);
}

// The pictures of a folder, by name: its files whose names end as a picture's do, without
// the hidden ones; false with *error set when it cannot be read.
bool folder_pictures(const std::string& folder, std::vector<std::string>* found,
                     std::string* error) {
#ifdef _WIN32
  (void)folder;
  (void)found;
  *error = "folders of pictures are not read on Windows";
  return false;
#else
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    *error = "cannot read the folder " + in_quotes(folder) + ": " + system_reason(errno);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || image_format_of(name.c_str()) == IMAGE_FORMAT_NONE)
      continue;
    std::string path = joined(folder, name);
    if (!is_folder(path)) names.push_back(path);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  found->insert(found->end(), names.begin(), names.end());
  return true;
#endif
}

// The inputs as pictures with their outputs' paths, and the mistakes found before any work
// (status 2 for the command line, 1 for a folder that cannot be read), or 0.
int plan_pictures(const cli_batch_s& batch, std::vector<picture_s>* pictures) {
  std::vector<std::string> files;
  for (const std::string& input : batch.inputs) {
    if (cli_is_stdio(input))
      return usage(batch, "a batch cannot read the standard input (-); name the picture files");
    std::string error;
    if (!is_folder(input))
      files.push_back(input);
    else if (!folder_pictures(input, &files, &error))
      return cli_fail(error, 1);
  }
  if (files.empty())
    return cli_fail(
        "no pictures to work on: the folders given hold no .png, .jpg, .jpeg, .tif, "
        ".tiff or .webp files",
        1);
  std::map<std::string, std::string> taken;  // output → the input that makes it
  for (const std::string& file : files) {
    picture_s picture;
    picture.input = file;
    std::string name, error;
    if (!cli_batch_name(batch.pattern, file, &name, &error)) return usage(batch, error);
    if (batch.format == IMAGE_FORMAT_NONE && image_format_of(name.c_str()) == IMAGE_FORMAT_NONE)
      return usage(batch, "cannot tell what to write to " + in_quotes(name) +
                              ": end --name with .png, .jpg, .jpeg, .tif, .tiff or .webp");
    picture.output = joined(batch.folder, name);
    auto [at, fresh] = taken.emplace(picture.output, file);
    if (!fresh && at->second == file) return usage(batch, in_quotes(file) + " is given twice");
    if (!fresh)
      return usage(batch, in_quotes(at->second) + " and " + in_quotes(file) +
                              " would both be written to " + in_quotes(picture.output) +
                              "; give --name a pattern that tells them apart, such as "
                              "'{stem}-{ext}.png'");
    pictures->push_back(picture);
  }
  return 0;
}

#ifndef _WIN32
std::string duration_text(double seconds) {
  long s = long(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
  else if (s >= 60)
    std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld s", s);
  return text;
}

const char* format_word(image_format format) {
  switch (format) {
    case IMAGE_FORMAT_PNG: return "png";
    case IMAGE_FORMAT_JPEG: return "jpg";
    case IMAGE_FORMAT_TIFF: return "tif";
    case IMAGE_FORMAT_WEBP: return "webp";
    default: return nullptr;
  }
}

// Reads each waiting picture's size, and skips the ones whose output exists.
void measure_pictures(const cli_batch_s& batch, std::vector<picture_s>* pictures) {
  for (picture_s& picture : *pictures) {
    struct stat st;
    if (!batch.overwrite && file_stat(picture.output, &st) == 0) {
      picture.state = PICTURE_SKIPPED;
      continue;
    }
    uint32_t width = 0, height = 0;
    uint64_t load_bytes = 0;
    if (!cli_picture_size(picture.input, &width, &height, &picture.reason, &load_bytes)) {
      picture.state = PICTURE_FAILED;
      continue;
    }
    picture.pixels = batch.work_pixels(width, height);
    picture.memory = std::max(load_bytes, batch.work ? batch.work->bytes(width, height) : 0);
  }
}

std::string pictures_text(size_t n) {
  return std::to_string(n) + (n == 1 ? " picture" : " pictures");
}

// The summary on stderr; the skipped pictures one by one only when verbose, as a batch run
// again after a stop may skip thousands.
void print_summary(const std::vector<picture_s>& pictures, int stop_signal, bool verbose) {
  size_t count[PICTURE_STOPPED + 1] = {};
  for (const picture_s& p : pictures) count[p.state]++;
  std::string line = "vornix: ";
  if (stop_signal)
    line += std::string("stopped by ") + (stop_signal == SIGINT ? "an interrupt" : "a signal") +
            " (" + std::to_string(stop_signal) + "): ";
  line += std::to_string(count[PICTURE_DONE]) + " done, " + std::to_string(count[PICTURE_SKIPPED]) +
          " skipped, " + std::to_string(count[PICTURE_FAILED]) + " failed";
  if (stop_signal)
    line += ", " + std::to_string(count[PICTURE_STOPPED]) + " stopped, " +
            std::to_string(count[PICTURE_WAITING]) + " not started";
  line += " of " + pictures_text(pictures.size()) + "\n";
  if (count[PICTURE_SKIPPED] > 0 && !verbose)
    line += "  skipped " + pictures_text(count[PICTURE_SKIPPED]) +
            " whose outputs exist (--overwrite replaces them, --verbose lists them)\n";
  for (const picture_s& p : pictures) {
    switch (p.state) {
      case PICTURE_SKIPPED:
        if (verbose)
          line += "  skipped " + in_quotes(p.input) + ": " + in_quotes(p.output) +
                  " exists (--overwrite replaces it)\n";
        break;
      case PICTURE_FAILED: line += "  failed " + in_quotes(p.input) + ": " + p.reason + "\n"; break;
      case PICTURE_STOPPED:
        line += "  stopped " + in_quotes(p.input) + ": no output written\n";
        break;
      case PICTURE_WAITING: line += "  not started " + in_quotes(p.input) + "\n"; break;
      case PICTURE_DONE:
        if (stop_signal)
          line += "  done " + in_quotes(p.input) + " -> " + in_quotes(p.output) + "\n";
        break;
      default: break;
    }
  }
  utf8_print(stderr, line);
}

std::string own_program() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = '\0';
  return path;
}

// What a run printed on stderr.
std::string all_of(FILE* messages) {
  std::string text;
  std::rewind(messages);
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, messages)) text += buffer;
  return text;
}

// The last line of what a run said, without the program's "vornix: ".
std::string last_message(const std::string& said) {
  size_t end = said.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t before = said.rfind('\n', end);
  const size_t start = before == std::string::npos ? 0 : before + 1;
  std::string text = said.substr(start, end + 1 - start);
  const std::string prefix = "vornix: ";
  if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
  return text;
}

// Starts the picture's run with threads pool threads; the stopping signals blocked here are
// unblocked there (mask), so it cleans up after itself when stopped.
bool start_picture(const cli_batch_s& batch, const std::string& program, const sigset_t& mask,
                   picture_s* picture, std::string* error) {
  std::vector<std::string> words = {program, batch.command, "--quiet"};
  words.insert(words.end(), batch.options.begin(), batch.options.end());
  if (batch.seed_each) words.insert(words.end(), {"--seed", std::to_string(picture->seed)});
  if (const char* word = format_word(batch.format)) words.insert(words.end(), {"--format", word});
  // After "--" an input's name is never taken for an option.
  words.insert(words.end(), {"-o", picture->output, "--", picture->input});
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The settings as this process took them (a wrong one was said once, here), with the
  // picture's share of the threads.
  std::vector<std::string> environment;
  bool simd_set = false;
  for (char** e = environ; *e; e++) {
    const bool simd = std::strncmp(*e, "VORNIX_SIMD=", 12) == 0;
    simd_set = simd_set || simd;
    if (!simd && std::strncmp(*e, "VORNIX_THREADS=", 15) != 0) environment.push_back(*e);
  }
  environment.push_back("VORNIX_THREADS=" + std::to_string(picture->threads));
  if (simd_set) environment.push_back(std::string("VORNIX_SIMD=") + simd_name(simd_active()));
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  picture->had_output = file_stat(picture->output, &picture->output_before) == 0;
  picture->messages = std::tmpfile();
  if (!picture->messages) {
    *error = std::string("cannot make a file for its messages: ") + system_reason(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fileno(picture->messages), 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    *error = "cannot start " + in_quotes(program) + ": " + system_reason(rc);
    std::fclose(picture->messages);
    picture->messages = nullptr;
    return false;
  }
  picture->pid = pid;
  picture->state = PICTURE_RUNNING;
  return true;
}

// Whether the output is another file than when the picture's run started: one renamed into
// place, so whole.
bool output_made(const picture_s& picture) {
  struct stat now;
  if (file_stat(picture.output, &now) != 0) return false;
  const struct stat& was = picture.output_before;
  return !picture.had_output || now.st_ino != was.st_ino || now.st_dev != was.st_dev ||
         now.st_mtim.tv_sec != was.st_mtim.tv_sec || now.st_mtim.tv_nsec != was.st_mtim.tv_nsec;
}

// What became of a picture's run that ended with the wait status.
void end_picture(picture_s* picture, int status, int stop_signal, bool verbose, double seconds,
                 bool seed_each) {
  const bool stopped = stop_signal && WIFSIGNALED(status);
  // A run stopped between renaming its output into place and ending has made it.
  if ((WIFEXITED(status) && WEXITSTATUS(status) == 0) || (stopped && output_made(*picture))) {
    picture->state = PICTURE_DONE;
    // What a run says besides failing (a file of several pages) is the user's to read.
    const std::string notes = all_of(picture->messages);
    if (!notes.empty()) utf8_print(stderr, notes);
    if (verbose) {
      char said[96];
      std::snprintf(said, sizeof said, " in %.2f s", seconds);
      std::string seed = seed_each ? " (seed " + std::to_string(picture->seed) + ")" : "";
      utf8_print(stdout, picture->input + " -> " + picture->output + seed + said + "\n");
    }
  } else if (stopped) {
    picture->state = PICTURE_STOPPED;
  } else {
    picture->state = PICTURE_FAILED;
    picture->reason = last_message(all_of(picture->messages));
    if (WIFSIGNALED(status))
      picture->reason += (picture->reason.empty() ? "" : " (") + std::string("ended by signal ") +
                         std::to_string(WTERMSIG(status)) + (picture->reason.empty() ? "" : ")");
    else if (picture->reason.empty())
      picture->reason = "ended with status " + std::to_string(WEXITSTATUS(status));
  }
  std::fclose(picture->messages);
  picture->messages = nullptr;
  picture->pid = -1;
}

// What a picture's run costs besides its pixels (starting, decoding, writing), in pixels, so
// that the first small pictures done do not make the time left look long.
constexpr uint64_t RUN_COST_PIXELS = 1000000;

// The bar's words: pictures done and the time left, judged from the pixels done so far.
std::string progress_note(const std::vector<picture_s>& pictures, double elapsed,
                          double* fraction) {
  uint64_t done = 0, all = 0;
  size_t finished = 0, counted = 0;
  for (const picture_s& p : pictures) {
    if (p.state == PICTURE_SKIPPED || (p.state == PICTURE_FAILED && p.pixels == 0)) continue;
    counted++;
    all += p.pixels + RUN_COST_PIXELS;
    if (p.state == PICTURE_DONE || p.state == PICTURE_FAILED) {
      done += p.pixels + RUN_COST_PIXELS;
      finished++;
    }
  }
  *fraction = all ? double(done) / double(all) : 1.0;
  std::string note = std::to_string(finished) + " of " + pictures_text(counted);
  if (done > 0 && done < all)
    note += ", about " + duration_text(elapsed * double(all - done) / double(done)) + " left";
  return note;
}

int run_pictures(const cli_batch_s& batch, std::vector<picture_s>* pictures) {
  const std::string program = own_program();
  if (program.empty()) return cli_fail("cannot find the vornix program to run each picture", 1);
  cli_progress_before_work();
  const int threads = std::max(1, task_thread_count());
  const uint64_t memory = system_memory_bytes();
  for (picture_s& p : *pictures) p.seed = rng_draw_seed();

  // The stopping signals wait here until asked for, so none is lost between two looks; the
  // runs get the mask this had, and with it their own cleanup.
  // One the program was started ignoring (nohup, a background job) stays ignored, here and
  // in the runs.
  sigset_t stops, before;
  sigemptyset(&stops);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&stops, sig);
  }
  pthread_sigmask(SIG_BLOCK, &stops, &before);

  const bool shown = cli_progress_shown(batch.quiet, batch.progress);
  cli_progress_s* bar = cli_progress_new("Pictures", shown);
  const auto start = std::chrono::steady_clock::now();
  std::map<int, std::chrono::steady_clock::time_point> started;
  int stop_signal = 0;
  size_t next = 0;
  int running = 0, running_threads = 0;
  uint64_t running_memory = 0;
  bool running_alone = false;
  for (;;) {
    while (!stop_signal && next < pictures->size()) {
      picture_s& p = (*pictures)[next];
      if (p.state != PICTURE_WAITING) {
        next++;
        continue;
      }
      const bool alone = p.pixels > SIDE_BY_SIDE_PIXELS;
      p.threads = alone ? threads : std::min(threads, SMALL_PICTURE_THREADS);
      if (running > 0 && (alone || running_alone || running_threads + p.threads > threads ||
                          running_memory + p.memory > memory))
        break;
      std::string error;
      next++;
      if (!start_picture(batch, program, before, &p, &error)) {
        p.state = PICTURE_FAILED;
        p.reason = error;
        continue;
      }
      started[p.pid] = std::chrono::steady_clock::now();
      running++;
      running_threads += p.threads;
      running_memory += p.memory;
      running_alone = alone;
    }
    if (running == 0) break;
    const timespec tick = {0, 50 * 1000 * 1000};
    int sig = sigtimedwait(&stops, nullptr, &tick);
    if (sig > 0 && !stop_signal) {
      stop_signal = sig;
      for (const picture_s& p : *pictures)
        if (p.state == PICTURE_RUNNING) kill(p.pid, sig);
    }
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(-1, &status, WNOHANG)) > 0) {
      for (picture_s& p : *pictures) {
        if (p.pid != ended || p.state != PICTURE_RUNNING) continue;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started[ended])
                .count();
        running--;
        running_threads -= p.threads;
        running_memory -= p.memory;
        if (running == 0) running_alone = false;
        end_picture(&p, status, stop_signal, batch.verbose, seconds, batch.seed_each);
      }
    }
    double fraction = 0;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cli_progress_note(bar, progress_note(*pictures, elapsed, &fraction));
    cli_progress_set(bar, fraction);
  }
  if (stop_signal)
    cli_progress_abandon(bar);
  else
    cli_progress_finish(bar);
  print_summary(*pictures, stop_signal, batch.verbose);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (stop_signal) return 128 + stop_signal;
  for (const picture_s& p : *pictures)
    if (p.state == PICTURE_FAILED) return 1;
  return 0;
}
#endif

}  // namespace

// ---- Command line ----------------------------------------------------------------------

CLI::Option* cli_batch_options(CLI::App* command, cli_batch_s* batch, const char* default_pattern) {
  batch->pattern = default_pattern;
  CLI::Option* name =
      command
          ->add_option("--name", batch->pattern,
                       "Outputs' names in -o FOLDER/: {stem}, {name} and {ext} are each input's "
                       "name without its extension, with it, and the extension alone")
          ->capture_default_str()
          ->type_name("PATTERN");
  command->add_flag("--overwrite", batch->overwrite,
                    "In a batch, replace outputs that exist (else those pictures are skipped)");
  return name;
}

bool cli_batch_wanted(const std::vector<std::string>& inputs, const std::string& output,
                      bool name_given) {
  // One picture with -o naming an existing folder stays the mistake it always was.
  return inputs.size() > 1 || name_given || (!output.empty() && separator(output.back()));
}

bool cli_batch_name(const std::string& pattern, const std::string& input, std::string* name,
                    std::string* error) {
  const std::string file = base_name(input);
  const size_t dot = file.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0;
  const std::map<std::string, std::string> fields = {{"stem", has_ext ? file.substr(0, dot) : file},
                                                     {"name", file},
                                                     {"ext", has_ext ? file.substr(dot + 1) : ""}};
  name->clear();
  for (size_t i = 0; i < pattern.size(); i++) {
    if (separator(pattern[i])) {
      *error = "--name " + in_quotes(pattern) +
               " holds a folder separator; it names files inside -o FOLDER/";
      return false;
    }
    if (pattern[i] != '{') {
      *name += pattern[i];
      continue;
    }
    const size_t close = pattern.find('}', i);
    auto field = close == std::string::npos ? fields.end()
                                            : fields.find(pattern.substr(i + 1, close - i - 1));
    if (field == fields.end()) {
      *error = "--name " + in_quotes(pattern) + " has " +
               in_quotes(pattern.substr(i, close == std::string::npos ? close : close - i + 1)) +
               ", which is not {stem}, {name} or {ext}";
      return false;
    }
    *name += field->second;
    i = close;
  }
  if (name->empty()) {
    *error = "--name " + in_quotes(pattern) + " gives an empty name";
    return false;
  }
  return true;
}

// ---- Running ---------------------------------------------------------------------------

int cli_batch_run(const cli_batch_s& batch) {
  if (cli_is_stdio(batch.folder))
    return usage(batch, "a batch writes files into a folder: give -o FOLDER/, not -o -");
  if (!separator(batch.folder.back()) && !is_folder(batch.folder))
    return usage(batch, "several pictures go into a folder: end -o with a slash (-o " +
                            batch.folder + "/) to make one, or name an existing folder");
  std::vector<picture_s> pictures;
  if (int status = plan_pictures(batch, &pictures)) return status;
#ifdef _WIN32
  return cli_fail(
      "batches of pictures are not in the Windows build of vornix; run one call per "
      "picture",
      2);
#else
  if (!is_folder(batch.folder) && mkdir(batch.folder.c_str(), 0777) != 0)
    return cli_fail(
        "cannot make the folder " + in_quotes(batch.folder) + ": " + system_reason(errno), 1);
  measure_pictures(batch, &pictures);
  return run_pictures(batch, &pictures);
#endif
}
