// `vornix lines` end to end: the program is run on sample pictures and broken input, and its
// files, exit status and messages are checked from the outside.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/device_nodes.h"
#include "support/picture_files.h"
#include "support/run_program.h"
#include "support/spawn_program.h"
#include "support/temp_folder.h"
#if VORNIX_IMAGE_LIBS
#include "support/picture_encoders.h"
#endif

namespace fs = std::filesystem;

namespace {

// Runs the built program through a command line and judges it by exit status, captured output and
// the files it leaves. Each test gets a temporary folder of its own from the fixture; run() starts
// the program there, and the drawings are decoded back to RGBA or compared byte by byte with a
// reference. Tests of refused input or special outputs first build their whole folder, then take
// listing() as a snapshot, and compare it again after each run, so a stray or lost file shows up.
// The closed-pipe test starts the program directly instead, because it needs the raw wait status.
const std::string CAMERA = test_sample("camera.png");

class LinesCommand : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty dir, dir / "out.png"
  // would be a relative path and the tests would write into the current folder.
  void SetUp() override { ASSERT_FALSE(dir.empty()) << folder.error; }

  // Only the program's path is quoted here. The arguments go into the command line as they are,
  // which lets callers add redirections such as "< file" but leaves them to quote every path that
  // may hold spaces.
  test_run_s run(const std::string& arguments) {
    return test_run(test_quote(TEST_VORNIX) + " " + arguments, dir);
  }

  // Names in the folder (the captured output streams are already gone).
  std::set<std::string> listing() {
    // A set, because directory iteration has no fixed order. It holds names of the top level only:
    // a changed content or a file inside a subfolder does not show, so tests check contents
    // separately.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
      names.insert(entry.path().filename().string());
    return names;
  }

  test_temp_folder_s folder{"vornix-lines"};
  // Bound to folder.path, so folder has to stay declared above it: members are initialised in
  // order of declaration.
  const fs::path& dir = folder.path;
};

// Every pixel is opaque black or opaque white; counts the black ones.
size_t expect_two_tone(const test_rgba_s& p) {
  size_t lines = 0, other = 0;
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    // Packs the pixel as 0xAARRGGBB, so one comparison covers colour and alpha together. Bytes 0,
    // 0, 0, 255 give 0xFF000000, a line; half-transparent black 0, 0, 0, 128 gives 0x80000000 and
    // counts as other.
    uint32_t word = uint32_t(p.rgba[i + 3]) << 24 | uint32_t(p.rgba[i]) << 16 |
                    uint32_t(p.rgba[i + 1]) << 8 | p.rgba[i + 2];
    if (word == 0xFF000000u)
      lines++;
    else if (word != 0xFFFFFFFFu)
      other++;
  }
  // EXPECT rather than ASSERT: an ASSERT needs a function returning void, and the caller still
  // gets its count.
  EXPECT_EQ(other, 0u) << "pixels that are neither 0xFF000000 nor 0xFFFFFFFF";
  return lines;
}

}  // namespace

TEST_F(LinesCommand, CameraBecomesATwoToneDrawingWhoseLinesLieOnItsEdges) {
  fs::path output = dir / "camera-lines.png";
  // stderr is a file here: bars only because they are asked for.
  test_run_s r =
      run("lines --progress " + test_quote(CAMERA) + " -o " + test_quote(output.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "") << "nothing on stdout without --verbose";
  for (const char* bar : {"Reading [", "Drawing lines [", "Writing ["})
    EXPECT_NE(r.err.find(bar), std::string::npos) << "no progress bar " << bar << ": " << r.err;
  EXPECT_NE(r.err.find("100%"), std::string::npos) << "progress never reached 100%: " << r.err;

  test_rgba_s input = test_load_rgba(CAMERA), drawing = test_load_rgba(output);
  // Both sizes must match before going on: the loops below index the two pictures with the input's
  // width and height.
  ASSERT_EQ(drawing.width, input.width);
  ASSERT_EQ(drawing.height, input.height);
  size_t lines = expect_two_tone(drawing);
  size_t total = size_t(drawing.width) * size_t(drawing.height);
  // Loose bounds that catch an almost blank or mostly black result. For 512 x 512, or 262144
  // pixels, the count must lie above 2621 and below 131072.
  EXPECT_GT(lines, total / 100) << "hardly any line pixels";
  EXPECT_LT(lines, total / 2) << "more lines than background";

  // Lines follow edges: they sit on the dark side of an edge within a few pixels, so the
  // brightness difference over a 9-pixel span is much larger under them than elsewhere.
  const int span = 4;
  int w = input.width, h = input.height;
  // Takes the green byte (offset 1 of 4) as the brightness. The cast to size_t comes before the
  // multiplication, so the index is not computed in int.
  auto grey = [&](int x, int y) { return double(input.rgba[(size_t(y) * w + x) * 4 + 1]); };
  double on_lines = 0, off_lines = 0;
  size_t n_on = 0, n_off = 0;
  // The margin keeps x - span and x + span inside the picture: at a width of 512, x runs from 4 to
  // 507 and the farthest pixel read is 511.
  for (int y = span; y < h - span; y++) {
    for (int x = span; x < w - span; x++) {
      // Central differences between pixels 8 apart, across and down; their Euclidean length makes
      // the step independent of the sign of the edge.
      double gx = grey(x + span, y) - grey(x - span, y);
      double gy = grey(x, y + span) - grey(x, y - span);
      double g = std::sqrt(gx * gx + gy * gy);
      // The red byte alone tells line from background, since expect_two_tone has already checked
      // that pixels are pure black or pure white.
      if (drawing.rgba[(size_t(y) * w + x) * 4] == 0) {
        on_lines += g;
        n_on++;
      } else {
        off_lines += g;
        n_off++;
      }
    }
  }
  // Both counts are divisors below; an empty group would make its mean 0/0.
  ASSERT_GT(n_on, 0u);
  ASSERT_GT(n_off, 0u);
  double mean_on = on_lines / double(n_on), mean_off = off_lines / double(n_off);
  // A ratio, so the picture's overall contrast does not matter: with a mean step of 10 off the
  // lines, the mean on them has to exceed 18.
  EXPECT_GT(mean_on, 1.8 * mean_off)
      << "mean brightness step on lines " << mean_on << ", elsewhere " << mean_off;
  EXPECT_EQ(listing(), std::set<std::string>{"camera-lines.png"}) << "a temporary file is left";
}

TEST_F(LinesCommand, JpegNameWritesAJpegQuietly) {
  // The upper-case extension is deliberate: the format must be recognised whatever the case of the
  // name.
  fs::path output = dir / "camera-lines.JPEG";
  test_run_s r = run("lines --quiet " + test_quote(CAMERA) + " -o " + test_quote(output.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "--quiet still printed";
  std::string bytes = test_read_file(output);
  ASSERT_GE(bytes.size(), 3u);
  // A JPEG starts with its start-of-image marker FF D8, followed by the FF of the next marker.
  // This checks the real format, not just the name.
  EXPECT_EQ(bytes.substr(0, 3), std::string("\xFF\xD8\xFF", 3)) << "not a JPEG file";
  test_rgba_s drawing = test_load_rgba(output);
  ASSERT_EQ(drawing.width, 512);
  ASSERT_EQ(drawing.height, 512);
  // JPEG is lossy, so exact black and white cannot be asked for as in the PNG test. Values below
  // 64 count as dark and 64 to 191 as grey; from 192 up they are background and not counted.
  size_t dark = 0, grey = 0;
  for (size_t i = 0; i < drawing.rgba.size(); i += 4) {
    int v = drawing.rgba[i + 1];
    if (v < 64) dark++;
    if (v >= 64 && v < 192) grey++;
  }
  // Of these 262144 pixels more than 2621 must be dark and fewer than 26214 grey, which leaves
  // room for the blur JPEG adds along the lines.
  size_t total = 512 * 512;
  EXPECT_GT(dark, total / 100) << "no lines in the JPEG";
  EXPECT_LT(grey, total / 10) << "the JPEG is not close to two tones";
}

TEST_F(LinesCommand, OutputMayReplaceTheInputItself) {
  fs::path picture = dir / "picture.png";
  // Works on a copy because the run overwrites its input; the sample itself is shared by the other
  // tests.
  fs::copy_file(CAMERA, picture);
  test_run_s r =
      run("lines -q " + test_quote(picture.string()) + " -o " + test_quote(picture.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  test_rgba_s drawing = test_load_rgba(picture);
  ASSERT_EQ(drawing.width, 512);
  ASSERT_EQ(drawing.height, 512);
  EXPECT_GT(expect_two_tone(drawing), 0u);
  EXPECT_EQ(listing(), std::set<std::string>{"picture.png"}) << "a temporary file is left";
}

TEST_F(LinesCommand, BadInputOrOutputFailsClearlyAndLeavesFilesAlone) {
  test_write_file(dir / "notes.txt", "not a picture at all\n");
  // 200 bytes still hold the PNG signature and header, so the file is recognised as a PNG and
  // fails as damaged, not as an unknown format.
  test_write_file(dir / "damaged.png", test_read_file(CAMERA).substr(0, 200));
  test_write_file(dir / "huge-grey.png", test_png_header(30000, 20000, 0));  // 600 megapixels
  // One column beyond the limit: 20001 x 20000 is 400020000, against 400000000 allowed. Only a
  // header is written, so the test needs no memory for the pixels.
  test_write_file(dir / "over-grey.png", test_png_header(20001, 20000, 0));
  // 300 megapixels, below the picture limit, but at 4 bytes a pixel 1.2 GB. This reaches the
  // decoder's own limit instead of the megapixel check.
  test_write_file(dir / "huge-rgba.png", test_png_header(20000, 15000, 6));  // too large
  const std::string chelsea = test_read_file(test_sample("chelsea.jpg"));
  test_write_file(dir / "cut.jpg", chelsea.substr(0, chelsea.size() / 2));
  // The length is given because the bytes contain zeros; built from the pointer alone, the string
  // would end after "II*".
  test_write_file(dir / "page.tif", std::string("II*\0\x08\0\0\0", 8));
  fs::create_directory(dir / "folder");
  // Has a valid picture extension, so the run gets past the extension check and is refused for
  // being a folder.
  fs::create_directory(dir / "folder.png");
  const std::string precious = "an earlier drawing that must survive\n";
  const std::vector<std::string> keep = {"out.png", "out.gif"};
  for (const std::string& name : keep) test_write_file(dir / name, precious);
  // Taken after all files and folders are set up; anything created later would look like something
  // the program left behind.
  const std::set<std::string> before = listing();

  struct case_s {
    const char* what;
    std::string input, output;
    // 2 marks a mistake in the command line, here the unknown extension; input or output that
    // cannot be used gives 1.
    int status;
    const char* message;  // part of the expected message
  };
  const std::string d = dir.string() + "/";
  // Asked at run time, this picks the messages and cases that fit the build, because the list of
  // readable and writable formats differs with the libraries.
  const bool libraries = image_io_keeps_metadata();
  std::vector<case_s> cases = {
      {"missing input", d + "missing.png", d + "out.png", 1, "no such file"},
      {"text file", d + "notes.txt", d + "out.png", 1,
       libraries ? "is not a PNG, JPEG, TIFF or WebP picture" : "is not a PNG or JPEG picture"},
      {"damaged PNG", d + "damaged.png", d + "out.png", 1, "damaged"},
      {"input is a folder", d + "folder", d + "out.png", 1, "is a folder"},
      {"more than 400 megapixels", d + "huge-grey.png", d + "out.png", 1, "megapixels"},
      {"just over 400 megapixels", d + "over-grey.png", d + "out.png", 1,
       "is 20001 x 20000 pixels, 400020000 in all: more than the 400000000 (400 megapixels) a "
       "picture can have; scale it down first"},
      {"unknown output extension", CAMERA, d + "out.gif", 2,
       libraries ? ".png, .jpg, .jpeg, .tif, .tiff or .webp" : ".png, .jpg or .jpeg"},
      {"output folder missing", CAMERA, d + "nowhere/out.png", 1, "does not exist"},
      {"output is a folder", CAMERA, d + "folder.png", 1, "is a folder"},
  };
  // stb_image refuses 1.2 GB of pixels; the libraries' decoders take them, and refuse a
  // file whose rows end early instead of drawing on a grey stripe.
  if (libraries) {
    cases.push_back({"JPEG cut short", d + "cut.jpg", d + "out.png", 1, "cut short"});
  } else {
    cases.push_back({"too large to decode", d + "huge-rgba.png", d + "out.png", 1, "too large"});
    cases.push_back(
        {"TIFF without the libraries", d + "page.tif", d + "out.png", 1, "cannot read TIFF files"});
    cases.push_back({"WebP output without the libraries", CAMERA, d + "out.webp", 1,
                     "cannot write WebP files"});
  }
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    test_run_s r = run("lines " + test_quote(c.input) + " -o " + test_quote(c.output));
    EXPECT_EQ(r.status, c.status) << r.err;
    // rfind with position 0 can match only at the very start, so this is a prefix test: nothing
    // may be printed before the message.
    EXPECT_EQ(r.err.rfind("vornix: ", 0), 0u) << "message: " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "message: " << r.err;
    EXPECT_EQ(r.err.find("Drawing lines"), std::string::npos) << "work started: " << r.err;
    EXPECT_EQ(r.out, "");
    // listing() compares names only, so the bytes of the earlier drawings are compared here to
    // catch one that was truncated or overwritten.
    for (const std::string& name : keep)
      EXPECT_EQ(test_read_file(dir / name), precious) << name << " was changed";
    EXPECT_EQ(listing(), before) << "files appeared or vanished";
  }
}

#if VORNIX_IMAGE_LIBS
TEST_F(LinesCommand, TurnedInputsComeOutUprightWithTheirProfileInEveryFormat) {
  // A camera's JPEG stored sideways (orientation 6) with a profile, and a TIFF of three pages
  // with one: the drawing stands as a viewer shows the input and keeps the profile.
  const std::vector<uint8_t> icc = test_icc(3000);
  test_jpeg_layout_s jpeg;
  jpeg.exif = test_exif(6);
  jpeg.icc = icc;
  test_write_file(dir / "sideways.jpg", test_encode_jpeg(90, 60, jpeg));
  test_tiff_layout_s tiff;
  tiff.pages = 3;
  tiff.icc = icc;
  test_write_file(dir / "pages.tif", test_encode_tiff(90, 60, tiff));
  struct case_s {
    const char* input;
    const char* output;
    uint32_t width, height;
    const char* note;  // on stderr
  };
  // The JPEG is stored 90 x 60 and orientation 6 means a quarter turn, so its drawing is 60 x 90.
  // The TIFF is not turned and keeps 90 x 60.
  const case_s cases[] = {
      {"sideways.jpg", "a.png", 60, 90, ""},
      {"sideways.jpg", "b.jpg", 60, 90, ""},
      {"pages.tif", "c.tif", 90, 60, "holds 3 pages; only the first is used"},
      {"pages.tif", "d.webp", 90, 60, "holds 3 pages; only the first is used"},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " to " + c.output);
    test_run_s r = run("lines -q " + test_quote((dir / c.input).string()) + " -o " +
                       test_quote((dir / c.output).string()));
    ASSERT_EQ(r.status, 0) << r.err;
    // The page note has to appear in spite of -q. An empty note matches any text, since find("")
    // returns 0.
    EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
    image_io_status_s size;
    image_meta_s meta;
    ASSERT_TRUE(image_load_size((dir / c.output).c_str(), &size, &meta)) << size.result;
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
    EXPECT_EQ(meta.icc, icc);
    // 1 means upright. The pixels are already turned, so carrying over the input's 6 would make a
    // viewer turn the drawing a second time.
    EXPECT_EQ(meta.orientation, 1) << "no orientation is written";
  }
}
#endif

TEST_F(LinesCommand, CommandLineMistakesAreUsageErrorsThatSayWhatToDo) {
  // Ends in a space so that a case can append its options directly.
  const std::string grow = "grow " VORNIX_SAMPLES_DIR "/camera.png -o x.png ";
  // A build without the window has no window commands.
  const std::string commands = run("--help").out.find("  apply") != std::string::npos
                                   ? "apply, grow, lines, view and about"
                                   : "grow and lines";
  const struct {
    // Goes through the shell unquoted. A # starts a shell comment only at the beginning of a word,
    // so 0:#000000 arrives whole.
    std::string arguments;
    std::string message;  // the first line, after "vornix: "
  } cases[] = {
      {"", "no command given; the commands are " + commands},
      {"frobnicate", "'frobnicate' is not a command of vornix; the commands are " + commands},
      {"--frob lines",
       "vornix itself has no option '--frob'; a command's options go after it, "
       "and the commands are " +
           commands},
      {"lines", "INPUT is missing: run it as 'vornix lines INPUT -o FILE [options]'"},
      {"lines " VORNIX_SAMPLES_DIR "/camera.png",
       "--output is missing: run it as 'vornix lines INPUT -o FILE [options]'"},
      {"lines -o x.png", "INPUT is missing: run it as 'vornix lines INPUT -o FILE [options]'"},
      // Saving a preset may stand alone, but not beside half a run (and then saves nothing).
      {"lines a.png --save-preset p.json",
       "--output is missing: run it as 'vornix lines INPUT -o FILE [options]'"},
      {"lines a.png -o", "--output needs a value after it"},
      {"lines a.png -o b.png --no-such-option", "'lines' has no option '--no-such-option'"},
      {"lines a.png b.png -o c.png",
       "several pictures go into a folder: end -o with a slash (-o c.png/) to make one, or name "
       "an existing folder"},
      {"lines a.png b.png -o -", "a batch writes files into a folder: give -o FOLDER/, not -o -"},
      {"lines a.png - -o out/",
       "a batch cannot read the standard input (-); name the picture files"},
      {grow + "--steps 1e3",
       "--steps takes a whole number from 1 to 1000000000 (digits only), not '1e3'"},
      {grow + "--steps 0",
       "--steps takes a whole number from 1 to 1000000000 (digits only), not '0'"},
      {grow + "--seed -1", "--seed -1 is out of range: use 0 to 2147483647, or \"random\""},
      {grow + "--ratio 3.5", "--ratio 3.5 is out of range: use 1.5 to 3"},
      {grow + "--colours sepia",
       "--colours \"sepia\" is no colour mode: use \"two-colours\", \"gradient\" or \"picture\""},
      {grow + "--gradient 0:#000000", "--gradient has 1 stop: use 2 to 5"},
      {grow + "--gradient 0:#000000,1",
       "--gradient '0:#000000,1' is no list of stops: write "
       "position:colour pairs, \"0:#000000,0.5:#ff8000,1:#ffffff\" (2 to 5 stops)"},
      {grow + "--preset /nowhere/p.json",
       "--preset: cannot read the preset \"/nowhere/p.json\": No such file or directory"},
      {"lines a.png -o b.png --line-weight 0", "--line-weight 0 is out of range: use 1 to 20"},
      {"lines a.png -o b.png --line-colour red",
       "--line-colour \"red\" is no colour: write \"#rrggbb\" or \"#rrggbbaa\""},
      {grow + "--max-side 2.5",
       "--max-side takes a whole number from 0 to 4294967295 (digits only), not '2.5'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    test_run_s r = run(c.arguments);
    EXPECT_EQ(r.status, 2) << r.err;
    // Compares the whole first line exactly, so a change of wording in the program has to be made
    // here too. If there is no line break, find gives npos and substr takes all the text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("vornix: ") + c.message);
    EXPECT_NE(r.err.find("Run 'vornix"), std::string::npos) << r.err;
  }
}

TEST_F(LinesCommand, HelpExplainsTheProgramAndTheCommand) {
  // Help that was asked for is a success: status 0, with the text on stdout and not on stderr.
  test_run_s top = run("--help");
  EXPECT_EQ(top.status, 0) << top.err;
  EXPECT_NE(top.out.find("lines"), std::string::npos) << top.out;
  EXPECT_NE(top.out.find("VORNIX_THREADS"), std::string::npos) << top.out;

  test_run_s lines = run("lines --help");
  EXPECT_EQ(lines.status, 0) << lines.err;
  for (const char* word : {"INPUT", "--output", "--quiet", ".jpg", "400 megapixels"})
    EXPECT_NE(lines.out.find(word), std::string::npos) << word << " missing in:\n" << lines.out;
}

// An output name that leads to a device or pipe: the drawing goes into it and it stays what it
// was; a socket is refused. A /dev/full behind a link became a 698-byte PNG file.
TEST_F(LinesCommand, DevicesAndPipesAreWrittenIntoNeverReplaced) {
  // The nodes sit in a subfolder and are reached through links, so the output name has a picture
  // extension while its target is a device.
  fs::create_directory(dir / "devices");
  if (test_device(dir / "devices", "null", "null").empty() ||
      test_device(dir / "devices", "full", "full").empty())
    GTEST_SKIP() << "no device nodes can be made here";
  // A relative link target is resolved from the folder holding the link, so this leads to
  // devices/null under dir.
  fs::create_symlink("devices/null", dir / "null.png");
  fs::create_symlink("devices/full", dir / "full.png");
  ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0644), 0);
  ASSERT_TRUE(test_socket(dir / "socket.png"));
  const std::string reference = dir / "reference.png";
  ASSERT_EQ(run("lines -q " + test_quote(CAMERA) + " -o " + test_quote(reference)).status, 0);
  const std::set<std::string> before = listing();

  struct case_s {
    const char* name;
    int status;
    const char* message;  // part of the message; "" for none
    // The fs::is_... functions follow links, so for null.png they report on the device behind it.
    // A regular file put in place of the link or of the device would make them false.
    bool (*kind)(const fs::path&);
  };
  const case_s cases[] = {
      {"null.png", 0, "", [](const fs::path& p) { return fs::is_character_file(p); }},
      {"full.png", 1, "no space left on the device",
       [](const fs::path& p) { return fs::is_character_file(p); }},
      {"pipe.png", 0, "", [](const fs::path& p) { return fs::is_fifo(p); }},
      {"socket.png", 1, "is a socket", [](const fs::path& p) { return fs::is_socket(p); }},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / c.name;
    // The pipe's reader, as the program at its other end would be.
    std::string received;
    std::thread reader;
    // The reader has to be started before the program: opening a pipe for writing normally blocks
    // until someone opens it for reading, and run() returns only when the program has ended.
    if (fs::is_fifo(path)) reader = std::thread([&] { received = test_read_file(path); });
    test_run_s r = run("lines -q " + test_quote(CAMERA) + " -o " + test_quote(path.string()));
    // The join comes before received is looked at, so the thread has finished writing it. For the
    // other cases no thread was started and joinable() is false.
    if (reader.joinable()) reader.join();
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.message) {
      EXPECT_EQ(r.err.rfind("vornix: ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
    if (fs::is_fifo(path)) {
      EXPECT_EQ(received, test_read_file(reference)) << "the pipe's reader got another drawing";
    }
    EXPECT_TRUE(c.kind(path)) << "replaced by a file";
    EXPECT_EQ(listing(), before) << "files appeared or vanished";
  }
}

// "-" is the standard input or output: the same drawing as through files, the format named
// by --format, messages about the standard streams, and the preflight checks still made.
TEST_F(LinesCommand, DashReadsTheStandardInputAndWritesTheStandardOutput) {
  const fs::path reference = dir / "reference.png";
  ASSERT_EQ(run("lines -q " + test_quote(CAMERA) + " -o " + test_quote(reference.string())).status,
            0);
  const std::string drawing = test_read_file(reference);
  // Guards the comparisons below, where two empty results would also be equal.
  ASSERT_FALSE(drawing.empty());
  const std::string camera = test_quote(CAMERA), out = test_quote((dir / "out.png").string());

  test_run_s in = run("lines -q - -o " + out + " < " + camera);
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(test_read_file(dir / "out.png"), drawing);
  // Removed so that the folder has no out.png when the snapshot is taken; a refused case that
  // still wrote one would then show in listing().
  fs::remove(dir / "out.png");

  // run() catches stdout in a file: what the program wrote there is the picture alone.
  test_run_s piped = run("lines -q - -o - -v < " + camera);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, drawing);
  EXPECT_NE(piped.err.find("-: 512 x 512 line drawing written"), std::string::npos)
      << "--verbose belongs on stderr when the picture is on stdout: " << piped.err;

  // The standard output has no extension to go by, so --format names the format; upper case is
  // accepted here as well.
  test_run_s jpeg = run("lines -q " + camera + " -o - --format JPG");
  ASSERT_EQ(jpeg.status, 0) << jpeg.err;
  EXPECT_EQ(jpeg.out.substr(0, 3), std::string("\xFF\xD8\xFF", 3)) << "not a JPEG";

  // A bad picture on stdin, or a picture the checks refuse, is named as the standard input;
  // an output that cannot be written is refused before the work, stdin read or not.
  test_write_file(dir / "notes.txt", "not a picture\n");
  test_write_file(dir / "empty", "");
  test_write_file(dir / "huge.png", test_png_header(30000, 20000, 0));
  // Created before the snapshot so it belongs to the expected names. An empty path means no node
  // could be made; that is tested only at the end, so the cases before it still run.
  const fs::path full = test_device(dir, "full", "full");
  struct case_s {
    std::string arguments;
    int status;
    const char* message;
  };
  const std::string d = dir.string() + "/";
  const case_s cases[] = {
      {"- -o " + out + " < " + test_quote(d + "notes.txt"), 1, "the standard input is not a PNG"},
      {"- -o " + out + " < " + test_quote(d + "huge.png"), 1, "megapixels"},
      {"- -o " + out + " < " + test_quote(d + "empty"), 1, "nothing came on the standard input"},
      {"- -o " + test_quote(d + "nowhere/out.png") + " < " + camera, 1, "does not exist"},
      {camera + " -o - --format gif", 2, "--format"},
  };
  const std::set<std::string> before = listing();
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.arguments);
    test_run_s r = run("lines -q " + c.arguments);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.rfind("vornix: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(listing(), before) << "files appeared or vanished";
  }

  // The group's own redirection wins over the one test_run adds for stdout.
  if (full.empty()) GTEST_SKIP() << "no device nodes can be made here";
  test_run_s into_full = test_run("{ " + test_quote(TEST_VORNIX) + " lines -q " + camera +
                                      " -o - > " + test_quote(full.string()) + "; }",
                                  dir);
  EXPECT_EQ(into_full.status, 1) << into_full.err;
  EXPECT_NE(into_full.err.find("cannot write to the standard output: no space left on the device"),
            std::string::npos)
      << into_full.err;
}

// A reader that went away: the write fails with a message and status 1 instead of the
// program dying of SIGPIPE or claiming success.
TEST_F(LinesCommand, ClosedPipeOnStandardOutputIsAWriteError) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Closed before the program starts, so no process holds the reading end and a write fails at
  // once instead of filling the pipe and waiting.
  close(ends[0]);
  const std::string err = (dir / "err.txt").string();
  // Started without a shell in between: a shell would report death by a signal as an ordinary exit
  // status above 128, and the check below could not tell the two apart.
  pid_t pid = test_spawn(TEST_VORNIX, {"lines", "-q", CAMERA, "-o", "-"}, -1, ends[1], err);
  close(ends[1]);
  ASSERT_GT(pid, 0);
  int status = test_wait(pid);
  // Must come before WEXITSTATUS, which has a meaning only for a process that exited by itself.
  // SIGPIPE's default action would end the program and fail here.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(test_read_file(err).find("cannot write to the standard output: the program reading"),
            std::string::npos)
      << test_read_file(err);
}
