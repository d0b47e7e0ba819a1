// The four forms of EXITINFO.BBS and how to tell them apart: a file holds
// exactly one record, so its size names its form. Any other size is no form
// the door knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "exitinfo/qbbs.h"
#include "exitinfo/ra110.h"
#include "exitinfo/ra200.h"

namespace lotrin {

enum class ExitInfoForm : std::uint8_t { kUnknown, kRa110, kQbbs275, kQbbs276, kRa200 };

struct ExitInfoFormInfo {
  ExitInfoForm form;
  std::size_t size;        // the record's and so the file's size in bytes
  std::string_view label;  // "RA 1.10", "QBBS 2.75", "QBBS 2.76", "RA 2.00"
};

inline constexpr ExitInfoFormInfo kExitInfoForms[] = {
    {ExitInfoForm::kRa110, kExitInfoRa110Size, "RA 1.10"},
    {ExitInfoForm::kQbbs275, kExitInfoQbbs275Size, "QBBS 2.75"},
    {ExitInfoForm::kQbbs276, kExitInfoQbbs276Size, "QBBS 2.76"},
    {ExitInfoForm::kRa200, kExitInfoSize, "RA 2.00"},
};

// kUnknown for every size but the four above.
ExitInfoForm ExitInfoFormOfSize(std::uintmax_t size);
// The form's record size; 0 for kUnknown.
std::size_t ExitInfoRecordSize(ExitInfoForm form);

// The mappings on the bytes of a record as read from or written to a file.
// ExitInfoToRa200 builds the RemoteAccess 2.00 record from record; a
// RemoteAccess 2.00 record is copied as it is. ExitInfoFromRa200 turns
// record, the saved record as the BBS wrote it, into the record to hand back
// (for RemoteAccess 2.00: now itself). Both refuse (false, nothing written) an
// unknown form or a record of any size but the form's.
bool ExitInfoToRa200(ExitInfoForm form, std::span<const std::uint8_t> record, ExitInfoRa200& out);
bool ExitInfoFromRa200(ExitInfoForm form, const ExitInfoRa200& now, std::span<std::uint8_t> record);

}  // namespace lotrin
