import './styles/app.css';
import { mount, unmount } from 'svelte';
import BootScreen from './core/BootScreen.svelte';
import { beforeMount, firstFrameShown } from './core/first-frame';

// The boot screen's script is small: it paints the splash, with the preferences the host served
// in the page. The app's own script, with its features, is a chunk of its own, loaded once the
// shown window has painted the splash: its parse and start would otherwise hold that frame back.
beforeMount();
const target = document.getElementById('app')!;
const screen = mount(BootScreen, { target });
firstFrameShown()
  .then(() => import('./App.svelte'))
  .then(
    ({ default: App }) => {
      void unmount(screen);
      mount(App, { target });
      performance.mark('wexa-app');
    },
    (e) => console.error('loading the app failed', e),
  );
