/*
 * Tells the forms of EXITINFO.BBS apart by size and carries a record's bytes to and from the
 * RemoteAccess 2.00 form. Each conversion checks the size, copies the bytes into a typed record
 * and hands that to the form's own mapping.
 */
#include "exitinfo/forms.h"

#include <algorithm>

#include "exitinfo/qbbs.h"
#include "exitinfo/ra110.h"

namespace lotrin {
namespace {

// Copies N bytes unchecked: the caller must have compared the span's size with the form's first.
template <std::size_t N>
Record<N> FromBytes(std::span<const std::uint8_t> bytes) {
  Record<N> r;
  std::copy_n(bytes.begin(), N, r.bytes.begin());
  return r;
}

template <std::size_t N>
void ToBytes(const Record<N>& r, std::span<std::uint8_t> bytes) {
  std::copy_n(r.bytes.begin(), N, bytes.begin());
}

}  // namespace

ExitInfoForm ExitInfoFormOfSize(std::uintmax_t size) {
  for (const ExitInfoFormInfo& f : kExitInfoForms) {
    if (f.size == size) return f.form;
  }
  return ExitInfoForm::kUnknown;
}

std::size_t ExitInfoRecordSize(ExitInfoForm form) {
  for (const ExitInfoFormInfo& f : kExitInfoForms) {
    if (f.form == form) return f.size;
  }
  return 0;
}

// kUnknown is refused by name because its record size is 0, which an empty span would match. On
// false, out is left untouched.
bool ExitInfoToRa200(ExitInfoForm form, std::span<const std::uint8_t> record, ExitInfoRa200& out) {
  if (form == ExitInfoForm::kUnknown || record.size() != ExitInfoRecordSize(form)) return false;
  switch (form) {
    case ExitInfoForm::kRa110: out = Ra110ToRa200(FromBytes<kExitInfoRa110Size>(record)); break;
    case ExitInfoForm::kQbbs275:
      out = Qbbs275ToRa200(FromBytes<kExitInfoQbbs275Size>(record));
      break;
    case ExitInfoForm::kQbbs276:
      out = Qbbs276ToRa200(FromBytes<kExitInfoQbbs276Size>(record));
      break;
    default: out = FromBytes<kExitInfoSize>(record); break;
  }
  return true;
}

// Here record is input and output: the saved bytes are copied out and mapped together with now
// before ToBytes overwrites them.
bool ExitInfoFromRa200(ExitInfoForm form, const ExitInfoRa200& now,
                       std::span<std::uint8_t> record) {
  if (form == ExitInfoForm::kUnknown || record.size() != ExitInfoRecordSize(form)) return false;
  switch (form) {
    case ExitInfoForm::kRa110:
      ToBytes(Ra200ToRa110(now, FromBytes<kExitInfoRa110Size>(record)), record);
      break;
    case ExitInfoForm::kQbbs275:
      ToBytes(Ra200ToQbbs275(now, FromBytes<kExitInfoQbbs275Size>(record)), record);
      break;
    case ExitInfoForm::kQbbs276:
      ToBytes(Ra200ToQbbs276(now, FromBytes<kExitInfoQbbs276Size>(record)), record);
      break;
    // Only kRa200 is left here; the saved bytes play no part.
    default: ToBytes(now, record); break;
  }
  return true;
}

}  // namespace lotrin
