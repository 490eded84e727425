// The OpenGL context through which Qt WebEngine shares its pictures with the
// window. Qt WebEngine makes one as the application object is made, which loads
// the whole GL driver (with Mesa's software renderer, LLVM: about 50 MiB).
// Naming a context of our own first keeps Qt from making one; it is made only
// when asked for. The window process draws its small page in software and asks
// for none, unless the user chose a scene graph backend of their own.
#pragma once

namespace pricelet {

// Before the application object exists.
void ReserveWebEngineShareContext();
// Before the first web engine object; does nothing the second time.
void CreateWebEngineShareContext();

}  // namespace pricelet
