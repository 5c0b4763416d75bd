// The log calls of the library (logs.h).
#include "databank/log.h"
#include "databank/state.h"
#include "interface/log.h"
#include "interface/state.h"
#include "pickstep/logs.h"
#include "status/module.h"
#include "status/state.h"

namespace pickstep {

// Each module keeps its own switch in its own state; all three are set together here, and no log
// file is touched.
void SetLogging(bool on) {
  Data::state().DatabankLogOn = on;
  File::state().InterfaceLogOn = on;
  STATUS::state().StatusLogOn = on;
}

void ResetDatabankLog() {
  Data::ResetDatabankLog(true);
}

void ResetInterfaceLog() {
  File::ResetInterfaceLog(true);
}

// Passes false where the other two resets pass true, so STATUS.log is begun afresh without a kept
// .log.x copy.
void ResetStatusLog() {
  STATUS::ResetStatusLog(false);
}

void WriteLog(std::string_view name, std::string_view message) {
  std::string log(name);
  File::WriteLog(log, message);
}

void WriteStatusLog(std::string_view message) {
  STATUS::Log(message);
}

}  // namespace pickstep
