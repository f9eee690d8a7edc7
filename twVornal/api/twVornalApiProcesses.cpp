#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

namespace Vornal {

vnProcessID twVornalApi::AddProcess() {
    NotBuilt(__func__);
}

void twVornalApi::SetProcessName(const vnProcessID&, const misc::twstring&) {
    NotBuilt(__func__);
}

misc::twstring twVornalApi::GetProcessName(const vnProcessID&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetSourceFileName(const misc::twstring&) {
    NotBuilt(__func__);
}

void twVornalApi::GetProcessIDs(std::vector<vnProcessID>&) const {
    NotBuilt(__func__);
}

bool twVornalApi::ProcessExists(const vnProcessID&) const {
    NotBuilt(__func__);
}

void twVornalApi::RemoveProcess(const vnProcessID&) {
    NotBuilt(__func__);
}

vnChannelID twVornalApi::AddChannel() {
    NotBuilt(__func__);
}

void twVornalApi::SetChannelName(const vnChannelID&, const misc::twstring&) {
    NotBuilt(__func__);
}

void twVornalApi::GetChannelIDs(std::vector<vnChannelID>&) const {
    NotBuilt(__func__);
}

misc::twstring twVornalApi::GetChannelName(const vnChannelID&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetChannelTransform(const vnChannelID&, const vnOrigin&) {
    NotBuilt(__func__);
}

std::vector<vnToolID> twVornalApi::AddTool(const vnToolList&, const vnChannelID&) {
    NotBuilt(__func__);
}

void twVornalApi::GetToolIDs(std::vector<vnToolID>&) const {
    NotBuilt(__func__);
}

bool twVornalApi::ToolExists(const vnToolID&) const {
    NotBuilt(__func__);
}

misc::twAutoPointer<cadcam::twTool> twVornalApi::GetTool(const vnToolID&) const {
    NotBuilt(__func__);
}

vnChannelID twVornalApi::GetToolChannel(const vnToolID&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetToolProcesses(const vnToolID&, const std::vector<vnProcessID>&) {
    NotBuilt(__func__);
}

vnOperationID twVornalApi::AddOperation(const vnToolID&, int) {
    NotBuilt(__func__);
}

void twVornalApi::GetOperationIDs(std::vector<vnOperationID>&) const {
    NotBuilt(__func__);
}

bool twVornalApi::OperationExists(const vnOperationID&) const {
    NotBuilt(__func__);
}

void twVornalApi::RemoveOperation(const vnOperationID&) {
    NotBuilt(__func__);
}

vnToolID twVornalApi::GetOperationTool(const vnOperationID&) const {
    NotBuilt(__func__);
}

void twVornalApi::SetOperationStartTime(const vnOperationID&, float) {
    NotBuilt(__func__);
}

float twVornalApi::GetOperationStartTime(const vnOperationID&) const {
    NotBuilt(__func__);
}

float twVornalApi::GetOperationDuration(const vnOperationID&) const {
    NotBuilt(__func__);
}

vnMoveID twVornalApi::AddMove(const vnOperationID&, const misc::twAutoPointer<vnMoveDef>&) {
    NotBuilt(__func__);
}

misc::twAutoPointer<vnMoveDef> twVornalApi::GetMove(const vnOperationID&, const vnMoveID&) const {
    NotBuilt(__func__);
}

int twVornalApi::GetMoveCount(const vnOperationID&) const {
    NotBuilt(__func__);
}

void twVornalApi::GetMoveTime(const vnOperationID&, const vnMoveID&, float&, float&) const {
    NotBuilt(__func__);
}

void twVornalApi::GetMovesAtTime(float, std::vector<vnOperationID>&) const {
    NotBuilt(__func__);
}

vnOrigin twVornalApi::GetToolContourAtMove(const vnToolID&, const vnMoveID&, float) const {
    NotBuilt(__func__);
}

} // namespace Vornal
