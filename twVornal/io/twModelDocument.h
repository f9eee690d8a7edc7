#pragma once

// The model as a saved simulation's document and back. Kept apart from the file format so that the
// format knows nothing of the model and the model nothing of files.

#include "twVornal/io/twSimulationDocument.h"
#include "twVornal/model/twModel.h"

namespace Vornal::io {

// The moves are made as they are written (twSavedOperation::makeMove): the document refers to the
// state and is to be written while the state lasts.
twSimulationDocument ToDocument(const twModelState& state);

// Builds a complete state, so the caller replaces its model only when nothing was refused. Throws
// misc::twException naming the file for a document whose objects do not fit together, break a rule
// of the model (a place beyond reach: the place and its figure), hold a stock that cannot be built,
// or carry a move beyond reach where it is played (the move).
twModelState FromDocument(twSimulationDocument document, const misc::twstring& name);

// Throws misc::twException saying that the file cannot be loaded, and why.
[[noreturn]] void RefuseLoad(const misc::twstring& name, const misc::twException& cause);

// The loader's rule for a tool: it writes, and reads back, as a saved simulation holds it. Throws
// twVornalException::BadArgument naming the operation and the tool (what).
void CheckTool(const cadcam::twTool& tool, const char* operation, const misc::twstring& what);

// Every rule of the loader over the whole model, so that a save never writes a file that cannot be
// loaded; throws naming the operation and the first object, or move, that breaks one.
void CheckSavable(const twModel& model, const char* operation);

} // namespace Vornal::io
