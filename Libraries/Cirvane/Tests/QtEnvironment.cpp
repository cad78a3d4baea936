/*
 * Registers the Qt test environment during static initialisation, before tests run.
 */
#include "AppSupport/QtEnvironment.h"

namespace {

const auto* environment = testing::AddGlobalTestEnvironment(new Pemblit::testsupport::QtEnvironment("CirvaneTests"));

} // namespace
