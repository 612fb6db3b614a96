// Every call into the program, and every write into its memory, goes
// through this module. The program can be called once its runtime is ready
// and until it ended; a WebAssembly trap ends it, and the trap's handler
// says how.

let callable = false;
let onTrap = (error) => console.error(error);

export function allowCalls() {
  callable = true;
}

export function stopCalls() {
  callable = false;
}

export function callsAllowed() {
  return callable;
}

// `handler(error)` is given the trap that ended the program.
export function whenTrapped(handler) {
  onTrap = handler;
}

export function call(name, ...args) {
  if (!callable) return 0;
  try {
    return Module[name](...args);
  } catch (error) {
    // The runtime's own way back to the browser's event loop, not a fault.
    if (error === 'unwind') return 0;
    callable = false;
    onTrap(error);
    return 0;
  }
}

// `text` written into the program's buffer that the export `buffer` gives,
// as UTF-8 ending with a zero byte, cut to the size the export `size` gives.
export function writeString(buffer, size, text) {
  const pointer = call(buffer);
  if (pointer === 0) return;
  stringToUTF8(text, pointer, call(size));
}

// An integer division by zero (or its overflowing kin) in the program.
export function isArithmeticTrap(error) {
  return error instanceof WebAssembly.RuntimeError && /divide by zero|integer overflow/i.test(error.message);
}

// A string the program keeps in its memory, as UTF-8 ending with a zero byte.
export function programString(pointer) {
  return UTF8ToString(pointer);
}
