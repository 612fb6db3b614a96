// A one-page A4 PDF whose page is one picture, filling it as the print
// layout fills the sheet: the picture's RGB samples, Flate-compressed where
// the browser has a compression stream, stored as they are where it has not.

const a4Width = 595.28;
const a4Height = 841.89;

async function deflated(bytes) {
  if (typeof CompressionStream !== 'function') return null;
  try {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  } catch (error) {
    return null;
  }
}

// `rgba`: the picture's pixels, four bytes each, `width` × `height`.
export async function pdfOfPicture(rgba, width, height) {
  const rgb = new Uint8Array(width * height * 3);
  for (let from = 0, to = 0; to < rgb.length; from += 4, to += 3) {
    rgb[to] = rgba[from];
    rgb[to + 1] = rgba[from + 1];
    rgb[to + 2] = rgba[from + 2];
  }
  const compressed = await deflated(rgb);
  const samples = compressed || rgb;
  const filter = compressed ? ' /Filter /FlateDecode' : '';
  const drawing = `q ${a4Width} 0 0 ${a4Height} 0 0 cm /Picture Do Q`;
  const parts = [];
  const offsets = [];
  let length = 0;
  const add = (part) => {
    const bytes = typeof part === 'string' ? new TextEncoder().encode(part) : part;
    parts.push(bytes);
    length += bytes.length;
  };
  const object = (number, text) => {
    offsets[number] = length;
    add(`${number} 0 obj\n${text}\nendobj\n`);
  };
  add('%PDF-1.4\n%\xE2\xE3\xCF\xD3\n');
  object(1, '<< /Type /Catalog /Pages 2 0 R >>');
  object(2, '<< /Type /Pages /Kids [3 0 R] /Count 1 >>');
  object(3, `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${a4Width} ${a4Height}] `
    + '/Resources << /XObject << /Picture 4 0 R >> >> /Contents 5 0 R >>');
  offsets[4] = length;
  add(`4 0 obj\n<< /Type /XObject /Subtype /Image /Width ${width} /Height ${height} /ColorSpace /DeviceRGB `
    + `/BitsPerComponent 8 /Interpolate false${filter} /Length ${samples.length} >>\nstream\n`);
  add(samples);
  add('\nendstream\nendobj\n');
  object(5, `<< /Length ${drawing.length} >>\nstream\n${drawing}\nendstream`);
  const xref = length;
  add(`xref\n0 6\n0000000000 65535 f \n${offsets.slice(1).map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join('')}`);
  add(`trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`);
  return new Blob(parts, { type: 'application/pdf' });
}
