// control.dat of a QWK packet into NAME.inf, and the result read back as the reader loads it.

#include <cstddef>
#include <cstdint>

#include "external/archivers.h"
#include "fuzz_support.h"
#include "packets/area_info_file.h"
#include "packets/qwk_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("control.dat", {reinterpret_cast<const char*>(data), size});
  const std::string inf = scratch.file("Q.inf");
  // Only a result above 0 leads to the read-back; 0 and negative results go straight to the
  // clean-up.
  if (convert_control_dat(scratch.file("control.dat").c_str(), inf.c_str(), [](const char*) {}) >
      0) {
    const int archiver = current_default_archiver();
    AreaInfoFile areas;
    if (areas.load(inf.c_str())) {
      for (int i = 0; i < areas.count(); ++i) {
        AreaInfo area = areas.record(i);
        // Both lookups take their key from the record just read and their results are dropped, so
        // a run fails here only by crashing or tripping a sanitizer.
        areas.find_number(area.area_number);
        areas.find_tag(area.echo_tag);
      }
    }
    archivers_take_slot(archiver + 1);
  }
  scratch.fresh();
  return 0;
}
