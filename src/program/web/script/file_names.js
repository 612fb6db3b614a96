// The name of the report's file: the student's name and the day, made safe
// for any file system and for sharing (accents folded, blanks to "-", any
// other character that is not a letter or a digit dropped).

const twoDigits = (n) => String(n).padStart(2, '0');

export function safeFileWord(text) {
  return text.normalize('NFKD').replace(/[\u0300-\u036f]/g, '').toLowerCase()
    .replace(/\s+/g, '-').replace(/[^a-z0-9-]/g, '').replace(/-+/g, '-').replace(/^-|-$/g, '');
}

// `date`'s own local day, as the student's calendar shows it.
export function reportFileName(studentName, date) {
  const day = `${date.getFullYear()}-${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())}`;
  const name = safeFileWord(studentName);
  return name === '' ? `resoconto-${day}.pdf` : `resoconto-${name}-${day}.pdf`;
}
