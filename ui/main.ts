import './styles/app.css';
import { mount, unmount } from 'svelte';
import BootScreen from './core/BootScreen.svelte';
import { beforeMount } from './core/first-frame';

// The boot screen's script is small: it paints the splash and asks for the preferences while
// the app's own script, with its features, loads as a chunk of its own.
beforeMount();
const target = document.getElementById('app')!;
const screen = mount(BootScreen, { target });
import('./App.svelte').then(
  ({ default: App }) => {
    void unmount(screen);
    mount(App, { target });
  },
  (e) => console.error('loading the app failed', e),
);
