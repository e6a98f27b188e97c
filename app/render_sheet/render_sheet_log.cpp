/*
 * Defines the Render sheet's logging category, named lumivid.rendersheet.
 */
#include "app/render_sheet/render_sheet_log.h"

namespace lumivid {

Q_LOGGING_CATEGORY(renderSheetLog, "lumivid.rendersheet")

}  // namespace lumivid
