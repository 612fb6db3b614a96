// The tab's language, the browser's where it is Italian, English otherwise,
// and the tab's own words in it. The program labels its message boxes in the
// same language (CalibroTab.language), from its own table.

export const italian = /^it\b/i.test(navigator.language || '');
export const language = italian ? 'it' : 'en';

export const words = italian ? {
  note: [
    'Esercitazione sulla lettura del calibro a nonio ventesimale: scrivi il tuo nome, scegli il numero di letture, leggi la misura sul calibro e scrivila.',
    'Tasti: lettere e cifre, Backspace e Invio per i campi; + e - per il numero di letture; S e N per rispondere; F1 per uscire; Pausa per fermare (un tasto riprende); Alt+Invio per lo schermo intero.',
    'Tutto resta su questo computer: la pagina non invia nulla e non salva nulla. Aperta nella piattaforma della scuola (come pacchetto SCORM), le consegna i risultati: il nome, le letture e il punteggio.'
  ],
  // The note's keys paragraph where the on-screen keys are shown.
  noteTouch: 'Tasti sullo schermo: le cifre, Cancella e Invio per i campi; Lettere apre la tastiera del telefono per il nome; + e - per il numero di letture; S e N per rispondere; Esci (F1) per uscire; Pausa per fermare; un tocco sul calibro vale la barra spaziatrice.',
  // The on-screen keys' names, shown and read out.
  // backspaceShown: where the word may break on a key narrower than it (a soft hyphen).
  keys: { backspace: 'Cancella', backspaceShown: 'Can\u00ADcella', enter: 'Invio', leave: 'Esci (F1)', pause: 'Pausa',
    fullScreen: 'Schermo intero', letters: 'Lettere', keypad: 'Tasti', row: 'Tasti del programma',
    viewLeft: 'Vista a sinistra', viewRight: 'Vista a destra' },
  ended: 'L\'esercitazione è terminata. Si può chiudere questa scheda.',
  // The settings below the picture, for practice where no link fixes them.
  settings: { heading: 'Impostazioni per esercitarsi', vernier: 'Nonio',
    verniers: { 10: 'decimale (10 divisioni, 0,1 mm)', 20: 'ventesimale (20 divisioni, 0,05 mm)', 50: 'cinquantesimale (50 divisioni, 0,02 mm)' },
    zeroError: 'Errore di zero', explain: 'Spiegazione dopo una risposta sbagliata',
    restart: 'Ricomincia con queste impostazioni' },
  again: 'Ricomincia',
  printAgain: 'Stampa di nuovo il resoconto',
  savePdf: 'Salva il resoconto (PDF)',
  share: 'Condividi il resoconto',
  // In place of the picture when the program cannot start: the cause found
  // (the program's own error follows it where there is one), what to try.
  startFailed: {
    heading: 'L\'esercitazione non può partire in questo browser.',
    missing: 'Questo browser non esegue WebAssembly, o lo ha disattivato.',
    refused: 'Il browser ha rifiutato il programma dell\'esercitazione (WebAssembly)',
    error: 'Il programma si è fermato per un errore all\'avvio',
    advice: 'Prova ad aprire il file con un altro browser, aggiornato, o chiedi al tecnico della scuola.',
    // A parameter of the page's link that the drill refuses, the parameter as written after it.
    linkHeading: 'L\'esercitazione non può partire con questo collegamento.',
    link: 'Il collegamento ha un parametro non valido',
    linkAdvice: 'Il collegamento accetta vernier=10, vernier=20 o vernier=50, zero-error ed explain, ciascuno una volta sola: chiedi all\'insegnante il collegamento giusto.'
  }
} : {
  note: [
    'A drill in reading a vernier caliper whose vernier divides the millimetre into twentieths: type your name, choose how many readings, read each measure on the caliper and type it.',
    'Keys: letters and digits, Backspace and Enter for the fields; + and - for the number of readings; S (yes) and N (no) to answer; F1 to leave; Pause to freeze (any key goes on); Alt+Enter for full screen.',
    'Everything stays on this computer: the page sends nothing anywhere and stores nothing. Opened in the school\'s learning platform (as a SCORM package), it hands the results to it: the name, the readings and the score.'
  ],
  noteTouch: 'On-screen keys: the digits, Backspace and Enter for the fields; Letters opens the phone\'s keyboard for the name; + and - for the number of readings; S (yes) and N (no) to answer; Leave (F1) to leave; Pause to freeze; a tap on the caliper is the space bar.',
  keys: { backspace: 'Backspace', backspaceShown: 'Back\u00ADspace', enter: 'Enter', leave: 'Leave (F1)', pause: 'Pause',
    fullScreen: 'Full screen', letters: 'Letters', keypad: 'Keys', row: 'The program\'s keys',
    viewLeft: 'View to the left', viewRight: 'View to the right' },
  ended: 'The drill has ended. This tab can be closed.',
  settings: { heading: 'Settings for practice', vernier: 'Vernier',
    verniers: { 10: '10 divisions (0.1 mm)', 20: '20 divisions (0.05 mm)', 50: '50 divisions (0.02 mm)' },
    zeroError: 'Zero error', explain: 'Explanation after a wrong answer',
    restart: 'Start again with these settings' },
  again: 'Start again',
  printAgain: 'Print the report again',
  savePdf: 'Save the report (PDF)',
  share: 'Share the report',
  startFailed: {
    heading: 'The drill cannot start in this browser.',
    missing: 'This browser does not run WebAssembly, or has it turned off.',
    refused: 'The browser refused the drill\'s program (WebAssembly)',
    error: 'The program stopped with an error at its start',
    advice: 'Try opening the file in another, up-to-date browser, or ask the school\'s technician.',
    linkHeading: 'The drill cannot start with this link.',
    link: 'The link has a parameter that is not valid',
    linkAdvice: 'The link takes vernier=10, vernier=20 or vernier=50, zero-error and explain, each once only: ask the teacher for the right link.'
  }
};
