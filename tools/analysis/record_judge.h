// The layout check's look at each record of a users file: the converter's
// own mapping, then what the layout analysis and the profile counts make of
// the record it gave. The check feeds it the records of the file; a proposal
// the bodies of its sample.
#pragma once

#include <cstdint>

#include "analysis/layout_analysis.h"
#include "analysis/profiles.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "records/record_mapper.h"
#include "userrec/user_record.h"

class RecordJudge {
 public:
  // `layout` is one the layout check lets through.
  RecordJudge(const Layout& layout, const SecurityTable& security);

  // How many records are to come.
  void expect(std::uint64_t records) { analysis_.expect(records); }
  // Which lines of the description gave each setting.
  void given(const SettingLines& lines) { analysis_.given(lines); }

  // One record body, RSIZE bytes with the source record buffer's guard
  // behind them: the mapping's verdict, FAILED for a record it cannot map
  // (which is not counted).
  Mapped add(const std::uint8_t* body);

  // Whether RSIZE bytes (with the guard behind them) read as a user's
  // record, its profile one WCSEC.DES names: a record where none should
  // be, in a file header or footer. Nothing is counted.
  bool reads_as_user(const std::uint8_t* body);

  // What the mapping made of the record added last.
  const UserRecord& record() const { return record_; }
  const LayoutAnalysis& analysis() const { return analysis_; }
  const ProfileCounts& profiles() const { return profiles_; }

 private:
  RecordMapper mapper_;
  ListedNames listed_;

  UserRecord record_;
  LayoutAnalysis analysis_;
  ProfileCounts profiles_;
};
