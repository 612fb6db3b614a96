// A key as the program knows it: the event's two names (its code and key),
// which the program turns into its key code through its one table.
import { call, writeString } from './program.js';

// The key code of the key named `names`, 0 when the key is not the
// program's; the names stay written for the next call that reads them.
export function keyCodeOf(names, ctrl) {
  writeString('_calibro_key_code_buffer', '_calibro_key_buffer_size', names.code || '');
  writeString('_calibro_key_name_buffer', '_calibro_key_buffer_size', names.key || '');
  return call('_calibro_key_code', ctrl ? 1 : 0);
}
