/*
 * Registers the six persistent measurement classes, from the measurement down to its masks, with
 * the given registry.
 */
#include "measure/MeasureClasses.h"

#include "measure/CChannel.h"
#include "measure/CKTMask.h"
#include "measure/CMeasureBlock.h"
#include "measure/CMiscValue.h"
#include "measure/CMisure.h"
#include "measure/CValueUnit.h"

void RegisterMeasureClasses(CClassRegistry& registry) {
  registry.Register(CMisure::kClass);
  registry.Register(CMeasureBlock::kClass);
  registry.Register(CChannel::kClass);
  registry.Register(CValueUnit::kClass);
  registry.Register(CMiscValue::kClass);
  registry.Register(CKTMask::kClass);
}
