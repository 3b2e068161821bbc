// Build-time tool: compresses every file below a directory with brotli and
// writes the C++ asset table the application serves from memory.
//   dayweaver_asset_gen <input dir> <output .cpp> [function name]
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s <input dir> <output .cpp> [function name]\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const std::string function = argc == 4 ? argv[3] : "embedded_assets";
  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    files.emplace_back("/" + fs::relative(e.path(), root).generic_string(), e.path());
  }
  std::sort(files.begin(), files.end());

  std::string out;
  out += "// Generated at build time from the front end's build output. Do not edit.\n";
  out += "#include \"shell/assets.h\"\n\nnamespace dw::shell {\nnamespace {\n";
  std::size_t total_in = 0, total_out = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::ifstream in(files[i].second, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(data.size()) + 16);
    std::size_t packed_size = packed.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &packed_size, packed.data())) {
      std::fprintf(stderr, "brotli failed for %s\n", files[i].first.c_str());
      return 1;
    }
    total_in += data.size();
    total_out += packed_size;
    out += "const unsigned char a" + std::to_string(i) + "[] = {";
    char buf[8];
    for (std::size_t j = 0; j < packed_size; ++j) {
      if (j % 24 == 0) out += "\n";
      std::snprintf(buf, sizeof buf, "%u,", packed[j]);
      out += buf;
    }
    out += "};\n";
  }
  out += "const AssetEntry kEntries[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string p;
    for (char c : files[i].first) {
      if (c == '"' || c == '\\') p += '\\';
      p += c;
    }
    out += "    {\"" + p + "\", a" + std::to_string(i) + ", sizeof a" + std::to_string(i) + "},\n";
  }
  if (files.empty()) out += "    {\"\", nullptr, 0},\n";
  out += "};\n}  // namespace\n\nconst AssetTable& " + function + "() {\n";
  out += "  static const AssetTable kTable{kEntries, " + std::to_string(files.size()) + "};\n  return kTable;\n}\n\n";
  out += "}  // namespace dw::shell\n";

  std::string tmp = std::string(argv[2]) + ".tmp";
  std::ofstream(tmp, std::ios::binary) << out;
  fs::rename(tmp, argv[2]);
  std::printf("%s: %zu files, %zu bytes stored for %zu bytes\n", function.c_str(), files.size(), total_out, total_in);
  return 0;
}
