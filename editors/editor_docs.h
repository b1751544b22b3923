#pragma once
// The parameter and positioning-data editors' documents and views, as the
// application registers their templates.
#include "platform/fw/doc.h"
#include "platform/fw/view.h"
#include "uikit/frames.h"
#include "editors/prm_edit_doc.h"
#include "editors/pld_edit_doc.h"
#include "editors/pld_edit_view.h"
#include "editors/prm_edit_view.h"
#include "editors/prm_param_info.h"
