// The ended state: the program will not run again in this tab, which says
// so and offers to start afresh.
import { words } from './words.js';
import { cancelTimer } from './schedule.js';
import { closeBox } from './dialog.js';
import { fullScreenElement, leaveFullScreen, hideStage } from './layout.js';

export function showEnded(status) {
  cancelTimer();
  closeBox();
  if (fullScreenElement()) leaveFullScreen();
  hideStage();
  // The on-screen keys have nothing left to press.
  document.body.classList.add('ended');
  document.getElementById('ended').style.display = 'block';
  document.getElementById('again').focus();
}

export function prepareEnded() {
  document.getElementById('ended-text').textContent = words.ended;
  const again = document.getElementById('again');
  again.textContent = words.again;
  again.addEventListener('click', () => location.reload());
}
