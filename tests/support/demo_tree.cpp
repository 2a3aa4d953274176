#include "tests/support/demo_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include "engine/shell/data/resource_table.h"
#include "tests/support/building_params_writer.h"
#include "tests/support/config_dat_writer.h"
#include "tests/support/demo_films.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_language.h"
#include "tests/support/demo_levels.h"
#include "tests/support/demo_menu_screens.h"
#include "tests/support/demo_palette.h"
#include "tests/support/demo_sounds.h"
#include "tests/support/demo_textures.h"
#include "tests/support/demo_things.h"
#include "tests/support/demo_title.h"
#include "tests/support/driver_file.h"
#include "tests/support/rnc_pack.h"
#include "tests/support/search_dat_writer.h"
#include "tests/support/spell_table_writer.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kMarkerTitle = "velkor demo tree";
// The driver INI files of a sound card at the usual ports, naming the driver files beside
// them (the sound layer checks only those files' signatures).
constexpr const char* kDigitalIniText =
    "DEVICE\t\tCreative Labs Sound Blaster 16 or AWE32\r\nDRIVER\t\tSB16.DIG\r\nIO_ADDR\t\t220"
    "\r\nIRQ\t\t7\r\nDMA_8_BIT\t\t1\r\nDMA_16_BIT\t\t5\r\n";
constexpr const char* kMusicIniText =
    "DEVICE\t\tCreative Labs Sound Blaster(TM) 16\r\nDRIVER\t\tSBPRO2.MDI\r\nIO_ADDR\t\t220\r\n"
    "IRQ\t\t-1\r\nDMA_8_BIT\t\t-1\r\nDMA_16_BIT\t\t-1\r\n";

class TreeBuilder {
 public:
  void Plain(const std::string& path, Bytes bytes) { files_[path] = std::move(bytes); }
  // RNC method 1, as the 1995 data files are stored.
  void Packed(const std::string& path, const Bytes& bytes) { files_[path] = RncPack(1, bytes); }
  void Pair(const std::string& stem, const Bytes& dat, const Bytes& tab) {
    Packed(stem + ".DAT", dat);
    Packed(stem + ".TAB", tab);
  }
  void Folder(const std::string& path) { folders_.push_back(path); }
  const Bytes& At(const std::string& path) const { return files_.at(path); }

  DemoTreeContent Finish() {
    DemoTreeContent content;
    for (auto& [path, bytes] : files_) {
      content.files.push_back({path, std::move(bytes)});
    }
    std::sort(folders_.begin(), folders_.end());
    content.folders = std::move(folders_);
    return content;
  }

 private:
  std::map<std::string, Bytes> files_;
  std::vector<std::string> folders_;
};

Bytes TextBytes(const char* text) { return Bytes(text, text + std::strlen(text)); }

// Byte 2 of a design: bit 0 a house townies and villagers enter, bit 1 a design builders put
// up. The other bytes stay 0.
Bytes BuildingParameters() {
  BuildingParamsWriter table;
  for (std::size_t design = 0; design < BuildingParamsWriter::kDesigns; ++design) {
    table.Design(design, 0, design % 4 == 3 ? 0x00 : design % 2 == 0 ? 0x03 : 0x01);
  }
  return table.Bytes();
}

// The texts of a level are laid out at 8 x 14 units of the 640 x 480 layout a character. The
// 320 x 200 screen draws FONT1, whose sizes count double there: its cells are 4 x 6 pixels,
// and the glyphs are drawn in one colour, so a shadow would only blot them. The high
// resolution draws HFONT3 as it is stored: 7 x 9 pixels a cell.
void AddFonts(TreeBuilder& tree) {
  const SpriteSetWriter font0 =
      DemoFont({1, DemoColour(DemoRamp::Grey, 15), DemoColour(DemoRamp::Grey, 11), 0});
  const SpriteSetWriter font1 =
      DemoFont({1, DemoColour(DemoRamp::Gold, 15), DemoColour(DemoRamp::Gold, 10), 0, false,
                DemoGlyphs::Small});
  const SpriteSetWriter large =
      DemoFont({1, DemoColour(DemoRamp::Gold, 15), DemoColour(DemoRamp::Gold, 10),
                DemoColour(DemoRamp::Grey, 1)});
  tree.Pair("CD_Files/DATA/FONT0", font0.dat(), font0.tab());
  tree.Pair("CD_Files/DATA/FONT1", font1.dat(), font1.tab());
  tree.Pair("CD_Files/DATA/HFONT3", large.dat(), large.tab());
}

void AddSpriteSets(TreeBuilder& tree) {
  const SpriteSetWriter pointers = DemoPointerSprites();
  tree.Pair("CD_Files/DATA/POINTERS", pointers.dat(), pointers.tab());
  const SpriteSetWriter buildings = DemoBuildingSprites();
  tree.Pair("CD_Files/DATA/BUILD0-0", buildings.dat(), buildings.tab());
  const char* const letters[] = {"D", "N", "C"};
  for (uint32_t type = 0; type < 3; ++type) {
    const std::string letter = letters[type];
    const SpriteSetWriter low = DemoIconSprites(kDemoHudSprites, 16, type);
    const SpriteSetWriter high = DemoIconSprites(kDemoHudSprites, 32, type);
    const SpriteSetWriter lowWeb = DemoWebSprites(4, 2, 2);
    const SpriteSetWriter highWeb = DemoWebSprites(6, 4, 1);
    tree.Pair("CD_Files/DATA/MSPR" + letter + "0-0", low.dat(), low.tab());
    tree.Pair("CD_Files/DATA/HSPR" + letter + "0-0", high.dat(), high.tab());
    tree.Pair("CD_Files/DATA/MWEB" + letter + "0-0", lowWeb.dat(), lowWeb.tab());
    tree.Pair("CD_Files/DATA/HWEB" + letter + "0-0", highWeb.dat(), highWeb.tab());
  }
}

void AddPalettesAndTables(TreeBuilder& tree) {
  struct Light {
    DemoLight light;
    const char* palette;
    const char* colours;  // the CLR file, or null
    const char* tables;   // the TABLES file, or null
  };
  const Light lights[] = {
      {DemoLight::Day, "PALD-0", "CLRD-0", "TABLESD"},
      {DemoLight::Night, "PALN-0", "CLRN-0", "TABLESN"},
      {DemoLight::Frost, "PALF-0", nullptr, nullptr},
      {DemoLight::Cave, "PALC-0", "CLRC-0", "TABLESC"},
  };
  for (const Light& light : lights) {
    tree.Packed(std::string("CD_Files/DATA/") + light.palette + ".DAT", DemoPalette(light.light));
    if (!light.tables) {
      continue;
    }
    const Bytes table = DemoColourTable(light.light);
    tree.Packed(std::string("CD_Files/DATA/") + light.tables + ".DAT", table);
    tree.Packed(std::string("CD_Files/DATA/") + light.colours + ".DAT", DemoColourMap(light.light));
  }
}

void AddTitles(TreeBuilder& tree) {
  for (bool secondHalf : {false, true}) {
    const TitlePictureFiles title = DemoTitlePicture(secondHalf);
    tree.Packed("CD_Files/" + TitlePictureName(secondHalf), title.picture);
    tree.Packed("CD_Files/" + TitlePaletteName(secondHalf), title.palette);
  }
}

void AddTextures(TreeBuilder& tree) {
  struct Sheet {
    const char* name;
    int size;
    DemoBlockStyle style;
  };
  const Sheet sheets[] = {
      {"BLOCK16", 16, DemoBlockStyle::Day},    {"BLOCK32", 32, DemoBlockStyle::Day},
      {"BL16N0-0", 16, DemoBlockStyle::Night}, {"BL32N0-0", 32, DemoBlockStyle::Night},
      {"BL16F0-0", 16, DemoBlockStyle::Frost}, {"BL32F0-0", 32, DemoBlockStyle::Frost},
      {"BL16C0-0", 16, DemoBlockStyle::Cave},  {"BL32C0-0", 32, DemoBlockStyle::Cave},
  };
  for (const Sheet& sheet : sheets) {
    tree.Packed(std::string("CD_Files/DATA/") + sheet.name + ".DAT",
                DemoBlockSheet(sheet.size, sheet.style));
  }
  tree.Packed("CD_Files/DATA/SKYD0-0.DAT", DemoDaySky());
  tree.Packed("CD_Files/DATA/SKYN0-0.DAT", DemoNightSky());
}

// The CD's texture maps, and the game folder's installed copies of them.
void AddTmaps(TreeBuilder& tree) {
  const TmapSetWriter tmaps = DemoTmapSet();
  for (int set = 0; set < 3; ++set) {
    const std::string stem = "TMAPS" + std::to_string(set) + "-0";
    tree.Plain("CD_Files/DATA/" + stem + ".DAT", tmaps.Dat());
    tree.Packed("CD_Files/DATA/" + stem + ".TAB", tmaps.Tab());
    tree.Plain("GLOAMRE/CDATA/" + stem + ".DAT", tmaps.Dat());
    tree.Plain("GLOAMRE/CDATA/" + stem + ".TAB", tree.At("CD_Files/DATA/" + stem + ".TAB"));
  }
}

void AddLevels(TreeBuilder& tree) {
  const LevelsArchiveWriter levels = DemoLevelsArchive();
  for (const char* folder : {"CD_Files/LEVELS/", "GLOAMRE/CLEVELS/"}) {
    tree.Plain(std::string(folder) + "LEVELS.DAT", levels.Dat());
    tree.Plain(std::string(folder) + "LEVELS.TAB", levels.Tab());
  }
}

// The effects' banks beside the drivers (the game folder's copy is the one read), the music
// on the CD.
void AddSounds(TreeBuilder& tree) {
  tree.Plain("GLOAMRE/SOUND/SOUND.DAT", DemoSoundDat());
  tree.Plain("CD_Files/SOUND/MUSIC.DAT", DemoMusicDat());
}

// The menu screens' file holds its own packed pieces.
void AddMenuScreens(TreeBuilder& tree) {
  tree.Plain("CD_Files/DATA/SCREENS/HSCREEN0.DAT", DemoMenuScreenFile());
}

void AddFilms(TreeBuilder& tree) {
  for (const DemoFilm& film : DemoFilms()) {
    tree.Plain("CD_Files/" + film.path, film.bytes);
  }
}

void AddLanguage(TreeBuilder& tree) { tree.Plain("CD_Files/LANGUAGE/L0.TXT", DemoLanguageFile()); }

void AddGameFolder(TreeBuilder& tree) {
  tree.Plain("GLOAMRE/CDATA/VERSION.DAT", {'<', 0, 0, 0});  // the installation is complete
  tree.Plain("GLOAMRE/SOUND/DIG.INI", TextBytes(kDigitalIniText));
  tree.Plain("GLOAMRE/SOUND/MDI.INI", TextBytes(kMusicIniText));
  tree.Plain("GLOAMRE/SOUND/SB16.DIG", DriverFileBytes("AIL3DIG"));
  tree.Plain("GLOAMRE/SOUND/SBPRO2.MDI", DriverFileBytes("AIL3MDI"));
  // Help on, every brightness 0, the start-up keys: the game starts without the language
  // screen.
  tree.Plain("GLOAMRE/CONFIG.DAT", ConfigDatWriter().Help(1).Brightness(0, 0, 0).Bytes());
  for (const char* folder : {"GLOAMRE/SAVE", "GLOAMRE/LANGUAGE", "GLOAMRE/SHOTS"}) {
    tree.Folder(folder);
  }
}

// --- Writing -------------------------------------------------------------------------------

struct Fnv64 {
  uint64_t value = 0xCBF29CE484222325ull;
  void Add(const uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      value = (value ^ bytes[i]) * 0x100000001B3ull;
    }
  }
  void Add(const std::string& text) {
    Add(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1);
  }
};

bool WriteBytes(const fs::path& path, const void* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  out.close();
  return static_cast<bool>(out);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MarkerText(const std::string& hash) {
  // Appended in place: gcc 12 at -O2 takes the chain of + on a temporary for a copy past
  // its end (-Warray-bounds).
  std::string text = kMarkerTitle;
  text.append("\n").append(hash).append("\n");
  return text;
}

bool IsDemoTree(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(dir / kDemoMarkerName, ec))) {
    return false;
  }
  return ReadText(dir / kDemoMarkerName).rfind(std::string(kMarkerTitle) + "\n", 0) == 0;
}

bool IsEmptyFolder(const fs::path& dir) {
  std::error_code ec;
  return fs::directory_iterator(dir, ec) == fs::directory_iterator();
}

// The files a player changes through the game and its configurator: config.json (the frame
// limit, the window) and the game's options file. Written only where they are missing, so
// what the player set stays over a rewrite of the tree.
constexpr const char* kConfigJsonPath = "config.json";
constexpr const char* kOptionsFilePath = "GLOAMRE/CONFIG.DAT";
bool PlayersFile(const std::string& path) {
  return path == kConfigJsonPath || path == kOptionsFilePath;
}
bool Present(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

// The first path of the tree inside `dir` that is a link, or the tree's file that is a
// folder there (writing would follow the link or fail); empty when there is none.
std::string BlockedPath(const fs::path& dir, const DemoTreeContent& content) {
  std::vector<std::string> paths = content.folders;
  for (const DemoTreeFile& file : content.files) {
    paths.push_back(file.path);
  }
  paths.push_back(kConfigJsonPath);
  for (const std::string& relative : paths) {
    fs::path walked = dir;
    for (const fs::path& part : fs::path(relative)) {
      walked /= part;
      std::error_code ec;
      const fs::file_status status = fs::symlink_status(walked, ec);
      if (fs::is_symlink(status)) {
        return walked.string();
      }
      if (!fs::exists(status)) {
        break;
      }
    }
    std::error_code ec;
    const bool isFile = relative == kConfigJsonPath ||
                        std::any_of(content.files.begin(), content.files.end(),
                                    [&](const DemoTreeFile& f) { return f.path == relative; });
    if (isFile && fs::is_directory(fs::symlink_status(dir / relative, ec))) {
      return (dir / relative).string();
    }
  }
  return {};
}

bool UpToDate(const fs::path& dir, const DemoTreeContent& content, const std::string& hash) {
  if (ReadText(dir / kDemoMarkerName) != MarkerText(hash) || !Present(dir / kConfigJsonPath)) {
    return false;
  }
  for (const std::string& folder : content.folders) {
    std::error_code ec;
    if (!fs::is_directory(dir / folder, ec)) {
      return false;
    }
  }
  for (const DemoTreeFile& file : content.files) {
    std::error_code ec;
    const bool whole = PlayersFile(file.path)
                           ? Present(dir / file.path)
                           : fs::file_size(dir / file.path, ec) == file.bytes.size() && !ec;
    if (!whole) {
      return false;
    }
  }
  return true;
}

}  // namespace

DemoTreeContent BuildDemoTree() {
  TreeBuilder tree;
  AddFonts(tree);
  AddSpriteSets(tree);
  AddPalettesAndTables(tree);
  AddTitles(tree);
  AddMenuScreens(tree);
  AddFilms(tree);
  AddTextures(tree);
  AddTmaps(tree);
  AddLevels(tree);
  AddLanguage(tree);
  AddSounds(tree);
  AddGameFolder(tree);
  tree.Packed("CD_Files/DATA/SEARCH.DAT", SearchDatBytes(CircularRing));
  tree.Plain("CD_Files/DATA/BLDGPRM.DAT", BuildingParameters());  // read as it is, never unpacked
  // The built-in spell table, so loading the file changes nothing.
  tree.Packed("CD_Files/DATA/SPELLS.DAT", SpellTableWriter().Bytes());
  return tree.Finish();
}

std::string DemoTreeHash(const DemoTreeContent& content) {
  Fnv64 hash;
  for (const std::string& folder : content.folders) {
    hash.Add(folder);
  }
  for (const DemoTreeFile& file : content.files) {
    hash.Add(file.path);
    hash.Add(std::to_string(file.bytes.size()));
    hash.Add(file.bytes.data(), file.bytes.size());
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.value));
  return text;
}

const DemoTreeContent& DemoTreeBuiltOnce() {
  static const DemoTreeContent content = BuildDemoTree();
  return content;
}

DemoWriteReport WriteDemoTree(const fs::path& dir) { return WriteDemoTree(dir, BuildDemoTree()); }

DemoWriteReport WriteDemoTree(const fs::path& given, const DemoTreeContent& content) {
  std::error_code ec;
  const fs::path dir = fs::absolute(given, ec).lexically_normal();
  const fs::file_status status = fs::status(dir, ec);
  if (fs::exists(status) && !fs::is_directory(status)) {
    return {DemoWriteResult::Refused, dir.string() + " is not a folder; nothing written"};
  }
  if (fs::exists(status) && !IsDemoTree(dir) && !IsEmptyFolder(dir)) {
    return {DemoWriteResult::Refused, dir.string() + " holds files and is not a demo tree (no " +
                                          kDemoMarkerName +
                                          "); nothing written. Name a new or empty folder."};
  }
  const std::string hash = DemoTreeHash(content);
  if (fs::exists(status) && UpToDate(dir, content, hash)) {
    return {DemoWriteResult::UpToDate,
            "the demo tree in " + dir.string() + " is up to date (" + hash + ")"};
  }
  if (const std::string blocked = BlockedPath(dir, content); !blocked.empty()) {
    return {DemoWriteResult::Refused, blocked + " is a link or a folder; nothing written"};
  }
  fs::create_directories(dir, ec);
  if (ec) {
    return {DemoWriteResult::Failed, "cannot create " + dir.string() + ": " + ec.message()};
  }
  // The marker goes first, so a write cut short still leaves a folder this tool may rewrite.
  const std::string pending = MarkerText("pending");
  bool ok = WriteBytes(dir / kDemoMarkerName, pending.data(), pending.size());
  for (const std::string& folder : content.folders) {
    ok = fs::create_directories(dir / folder, ec) || !ec ? ok : false;
  }
  for (const DemoTreeFile& file : content.files) {
    if (PlayersFile(file.path) && Present(dir / file.path)) {
      continue;
    }
    fs::create_directories((dir / file.path).parent_path(), ec);
    ok = WriteBytes(dir / file.path, file.bytes.data(), file.bytes.size()) && ok;
  }
  if (!Present(dir / kConfigJsonPath)) {
    const std::string config = DemoConfigJson(dir);
    ok = WriteBytes(dir / kConfigJsonPath, config.data(), config.size()) && ok;
  }
  if (!ok) {
    return {DemoWriteResult::Failed, "writing the demo tree into " + dir.string() + " failed"};
  }
  const std::string marker = MarkerText(hash);
  if (!WriteBytes(dir / kDemoMarkerName, marker.data(), marker.size())) {
    return {DemoWriteResult::Failed, "writing " + (dir / kDemoMarkerName).string() + " failed"};
  }
  return {DemoWriteResult::Written, "wrote the demo tree into " + dir.string() + " (" + hash + ")"};
}
