"use strict";
// A patch applied to an image, as d88put IMAGE NEW --patch PATCH applies it.
const PatchPanel = (() => ({ take() {}, speak() {} }))();
