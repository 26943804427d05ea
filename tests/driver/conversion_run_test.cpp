// The conversion run in process, where a test can act on the files mid-run.
#include "driver/conversion_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/field_kinds.h"
#include "describe/source_description.h"
#include "support/forwarding_services.h"
#include "support/program_state.h"
#include "support/records.h"
#include "support/temp_dir.h"

namespace {

// Cuts the source file short just before the run's second read reaches DOS,
// as another program shortening the file would.
class ShrinkingSource : public ForwardingServices {
 public:
  explicit ShrinkingSource(std::string path) : path_(std::move(path)) {}
  dos::Reply read(std::int16_t handle, void* buffer, std::uint16_t count) override {
    if (++reads_ == 2) std::filesystem::resize_file(path_, 2100);
    return ForwardingServices::read(handle, buffer, count);
  }

 private:
  std::string path_;
  int reads_ = 0;
};

TEST(ConversionRun, ASourceShortenedDuringTheRunFailsLeavingNothing) {
  SavedProgramState saved;
  TempDir dir;
  layout_numbers = LayoutNumbers{0, 0, 200, 0, 0};
  for (SourceField& f : source_fields)
    f = SourceField{};
  source_fields[0] = SourceField{0, 20, FIELD_BLANK_PADDED, 0};
  std::string source;
  for (int i = 0; i < 40; ++i) {
    std::string body(200, '\0');
    put_text(body, 0, 20, "USER " + std::to_string(i));
    source += body;
  }
  dir.write("users.dat", source);

  ShrinkingSource shrinking(dir.file("users.dat"));
  dos::Services* before = dos::set_services(&shrinking);
  std::int16_t result =
      convert_users_file(dir.file("users.dat").c_str(), dir.file("new.usr").c_str(), "PW");
  dos::set_services(before);

  EXPECT_EQ(result, -1);
  // Ten records were written before the cut; none of them is left anywhere.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"users.dat"});
}

}  // namespace
